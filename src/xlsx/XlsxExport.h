#pragma once
#include "csv/CsvExport.h"
#include "csv/CsvResult.h"

#include <QString>

class CDataOperator;

// Saving the records of a data-record file as an Excel workbook (.xlsx),
// through libxlsxwriter in its constant-memory mode: each row goes to a
// temporary file as it is written, so a workbook of millions of records
// needs no more memory than one of a hundred.
//
// The records are those of the CSV export (ExportRecords), one sheet of the
// page or of all pages. The header row is bold and frozen. A cell holding
// record time text ("YYYY-MM-DD hh:mm:ss[.mmm]") becomes a date-time cell
// shown as yyyy-mm-dd hh:mm:ss(.000); a plain decimal number becomes a
// number, unless Excel's 15 significant digits would change it or leading
// zeros would be lost; everything else stays text, and an empty cell stays
// empty. A sheet holds at most 1,048,575 records under its header; the
// export goes on on a further sheet with the header again.
//
// Results as for the CSV export: "InfoDlg" 7 nothing to export, "ExportDlg"
// 3 the file cannot be written, "ExportDlg" 13 done. The workbook is built
// under a temporary name beside the target and renamed over it only when
// complete: a failed or cancelled export leaves no file and an existing
// file as it was.
namespace XlsxExport {

struct Options {
    // Records under each sheet's header: Excel's 1,048,576 rows less one.
    qint64 recordsPerSheet = 1048575;
};

// The current page, or every page of `store` (whose own page stays as it
// was).
CsvResult exportPage(const QString& path, const CDataOperator& store, const CsvExport::PageView& view,
                     const Options& options = {});
CsvResult exportAll(const QString& path, CDataOperator& store, const CsvExport::PageView& view,
                    const CsvProgress& progress = {}, const Options& options = {});

} // namespace XlsxExport
