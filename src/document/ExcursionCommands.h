#pragma once
// View > Find Excursions: asks what to look for, reads the whole file in a
// worker (only the stretches the overview says can cross a limit, once it
// is done) and hands the runs found to the document, whose curve view
// lists them beside the curves.
class CVantrelDoc;

namespace excursioncommands {

void OnFindExcursions(CVantrelDoc& doc);

} // namespace excursioncommands
