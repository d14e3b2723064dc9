#pragma once
// The CSV and Excel commands of the window: saving the current page or all
// pages of the report as CSV or as an Excel workbook, and importing a CSV
// file into a new data-record file that opens as a document. The core does
// the work; these ask for the file, show the progress of the long ones and
// show how they ended.
class CVantrelDoc;

namespace csvfilecommands {

// Commands 32948 (current page) and 32972 (all pages) of the report view.
// Alarm IDs are written as the texts of the document's alarm-text
// language, which is what the report shows. The save dialog's file types
// choose the encoding; the last one chosen is offered first next time
// ([CsvExport] ENCODING of the settings file).
void OnSaveAsCsv(CVantrelDoc& doc, bool allPages);
// Commands 32980 (current page) and 32981 (all pages): an .xlsx workbook.
void OnSaveAsExcel(CVantrelDoc& doc, bool allPages);
// Command 32956 of the application: the import makes a new file, so it
// needs no open document.
void OnImportCsv();

} // namespace csvfilecommands
