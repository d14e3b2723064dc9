#pragma once
#include "csv/CsvEncoding.h"
#include "csv/CsvResult.h"
#include "csv/ExportRecords.h"
#include "store/RecordPage.h"

#include <QString>

#include <map>
#include <ostream>

class CDataOperator;

// Saving the records of a data-record file as CSV, everything the export
// commands do after the user chose the file. Every field is quoted, records
// end in CR LF, text is UTF-8 without a byte-order mark unless another
// encoding is asked for (CsvEncoding.h). The header's last
// name of a SampleData file ends in the byte 0x02, which the import takes as
// the sign to write DataGrpData again. The file for spreadsheets (UTF-8
// with a byte-order mark) is written for reading, not for importing: it
// has no marker, and a text that a spreadsheet would take for a formula
// gets a "'" in front. Results: "InfoDlg" 7 nothing to
// export, "ExportDlg" 3 the file cannot be written, "ExportDlg" 13 done.
//
// A file export writes a temporary file beside the target and renames it
// over the target only when everything was written, so a failed or
// cancelled export leaves an existing file as it was.
namespace CsvExport {

// Alarm ID text -> alarm text in the language the report shows.
using AlarmTextMap = ExportRecords::AlarmTextMap;

// What the document tells the export about the page it shows.
struct PageView {
    const RecordPage& page;
    DataFileKind fileKind;
    int displayColumnCount;
    const AlarmTextMap& alarmTexts;
    // The data-record file the page comes from: a file export never
    // writes over it (exportAll takes it from the store).
    QString sourceFile = QString();
};

// Columns of the shown table without ullTime, as the document counts them.
int displayColumnCount(const CDataOperator& store);

// Column names, at least one record and more than two columns.
bool hasExportableData(const RecordPage& page, int displayColumnCount);

CsvResult exportPage(const QString& path, const PageView& view, Encoding encoding = Encoding::Utf8);
CsvResult exportPage(std::ostream& out, const PageView& view, Encoding encoding = Encoding::Utf8);

// Every record of the store, page by page as the page read cuts them, one
// page in memory at a time; the store's own page stays as it was. `view`
// is the page the document shows.
CsvResult exportAll(const QString& path, CDataOperator& store, const PageView& view, const CsvProgress& progress = {},
                    Encoding encoding = Encoding::Utf8);
CsvResult exportAll(std::ostream& out, CDataOperator& store, const PageView& view, const CsvProgress& progress = {},
                    Encoding encoding = Encoding::Utf8);

} // namespace CsvExport
