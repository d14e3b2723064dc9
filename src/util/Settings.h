#pragma once
#include <QString>

// The settings file RoruDize.ini and what the program keeps in it. Every
// read goes to the file afresh: several processes share it without locking,
// and a value another process wrote counts from the next read on.
namespace settings {

// The file of this run: ./RoruDize.ini until the application says where its
// run keeps it (RunFolders: the working directory or the user's config
// folder).
QString filePath();
void setFilePath(const QString& path);

// [VantrelTool] LANGUAGEID: the language index, -1 when not set.
int languageIndex();
bool writeLanguageIndex(int index);

// [MaxRowSinglePage] MAXROW, the rows per page of files opened from now
// on. A value outside 1…RowsPerPageLimit (0, negative, text) would make
// every open fail without a word; the default serves instead.
inline constexpr int DefaultRowsPerPage = 1000;
inline constexpr int RowsPerPageLimit = 100000;
int rowsPerPage();
bool writeRowsPerPage(int rows);

// [EditCellMode] READONLY: cells edit only when it is 0; a missing file,
// section or key leaves the grid read-only.
bool cellsEditable();
// View > Allow Editing: READONLY=0 when editable, 1 when not.
bool writeCellsEditable(bool editable);

// [FollowTime] FOLLOW: View > Follow Time Across Files, 1 on; off without
// the setting.
bool followTime();
bool writeFollowTime(bool follow);

// [LineSet]: the curve value range as the curve settings left it.
struct CurveRange {
    int type = 0;
    QString min;
    QString max;
    QString unit;
};
CurveRange curveRange();
// Writes all four keys; false when the file could not be written.
bool writeCurveRange(const CurveRange& range);

// [CsvExport] ENCODING: the CSV file type last chosen in the save dialog
// ("utf-8", "utf-8-bom", "gb18030"), empty when none was.
QString csvEncoding();
bool writeCsvEncoding(const QString& name);

} // namespace settings
