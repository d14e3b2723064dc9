#pragma once
// The print commands as both views of a document run them: print, print
// without the dialog, preview and Export as PDF go through the framework's
// print loop with the view that is active, and these show how a job ended.
class CView;

namespace printcommands {

// The print command (57607 in the report, 32877 in the curves; 57608
// without the dialog).
void OnFilePrint(CView& view, bool direct);
// 57609.
void OnFilePrintPreview(CView& view);
// File > Export as PDF: asks for the file and writes the view's pages on
// paper as print setup chose it.
void OnExportPdf(CView& view);

} // namespace printcommands
