#pragma once
#include "csv/CsvResult.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Turning a CSV file into a new data-record file, everything the import
// command does after the user chose the file. The first record names the
// columns (all TEXT); every further record becomes a row, inserted through
// one prepared statement in one transaction. The file is parsed on a
// thread of its own while the records before are inserted; `progress` is
// called on the caller's thread. A header of sample data (see
// takeSampleMarker: the export's marker, or a CollectTime column) gives the
// table DataGrpData, so the new file opens as sample data again; any other
// CSV gives the table Data.
//
// Results: ok with `newPath`; "ExportDlg" 21 the CSV file does not exist,
// 22 it cannot be read, 23 the new file could not be created or filled.
// A record shorter than the header stores NULL in the missing columns; a
// longer one fails the import and `detail` names it, as do a quote that
// opens a field and never closes and a file with no record after its
// header. The new file is built under a temporary name and renamed into
// place when complete, so whatever fails, is cancelled or is killed leaves
// no new file behind. A field holding a NUL byte, or ending inside a
// multi-byte character, fails the import with its record and field number
// rather than losing what follows. `detail` begins with the file at fault
// and ": " - the CSV, or the new file when writing it failed (a full
// disk).
//
// Text: UTF-8 with or without a byte-order mark, UTF-16 with one; a file
// that is not valid UTF-8 is read as GB18030 (what a spreadsheet on a
// Chinese system writes). The caller may name the encoding instead.
namespace CsvImport {

enum class Encoding { Auto, Utf8, Utf16, Utf16LE, Utf16BE, Gb18030 };

// "utf-8", "utf-16", "utf-16le", "utf-16be", "gb18030" (or "gbk", which
// GB18030 contains), any case. False for anything else.
bool parseEncoding(const QString& name, Encoding* encoding);

// Whether a CSV file with these column names holds sample data (and goes
// into DataGrpData): its last name ends in the export's marker, the byte
// 0x02 (or "_x0002_", the marker as a spreadsheet writes it back), which
// is taken off the name; or, with no marker, one of its columns is
// CollectTime, the time column of sample tables.
bool takeSampleMarker(QStringList& headerNames);

// "<folder of the CSV>/<seconds>.db", or with _1, _2 ... before ".db" while
// that name is taken.
QString newDataFilePath(const QString& csvPath, quint32 seconds);

// Without `outPath` the new file is named by newDataFilePath with the
// current time; an `outPath` that exists already is refused. Progress is
// reported in bytes of the CSV file.
CsvResult importCsv(const QString& csvPath, const QString& outPath = QString(),
                    const CsvProgress& progress = {}, Encoding encoding = Encoding::Auto);

} // namespace CsvImport
