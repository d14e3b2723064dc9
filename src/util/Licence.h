#pragma once

// The one-line licence notice the programs show (About box, vantrel-cli
// --version). The curve view links QCustomPlot and everything links Qt, so
// the whole program is GPL-3.0-or-later; the full text is in LICENSE.
inline constexpr char LicenceNotice[] =
    "Vantrel is free software under the GNU General Public License, version 3 or later "
    "(GPL-3.0-or-later), and comes with NO WARRANTY.";
