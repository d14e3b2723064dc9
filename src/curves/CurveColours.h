#pragma once
#include <QColor>

// Curve colours are kept as Windows RGB values (0x00BBGGRR), the form the
// document's curve styles hold them in.
QColor colourFromRgb(int rgb);
int rgbFromColour(const QColor& colour);

// The colour the chart's theme gives the curve at `series`: ten colours
// that stay apart from each other and from the red tracking line on a
// white plot, repeated from the eleventh curve on.
QColor themeColour(int series);
