#pragma once
#include <QString>

namespace CsvExport {

// The character encodings a CSV export writes. Utf8 is the export's own:
// no byte-order mark, the bytes it has always written. Utf8Bom starts the
// file with EF BB BF, without which the spreadsheet most of our users have
// on a Chinese system reads UTF-8 as the system's code page; this file is
// meant for a spreadsheet, so it also guards texts that would run as
// formulas and leaves out the import's marker (CsvExport.h). Gb18030 is the
// Chinese national encoding such users also save CSV in; it covers all of
// Unicode, so every text can be written.
enum class Encoding { Utf8, Utf8Bom, Gb18030 };

// "utf-8", "utf-8-bom", "gb18030": the names the command line takes.
QString encodingName(Encoding encoding);
// False for a name that is none of the three (case does not matter).
bool encodingFromName(const QString& name, Encoding* encoding);

} // namespace CsvExport
