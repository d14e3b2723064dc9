#pragma once
#include "csv/CsvResult.h"

#include <QString>

#include <functional>

// Writes a new file for `path` the safe way: `write` fills a temporary file
// in the same folder (created empty, named after the target; see NewFile),
// which is renamed over `path` only when `write` succeeded, keeping the
// permissions of a file it replaces. A full disk, a cancel or an unreadable
// page then never costs the user the file that was there, and no
// half-written file is left - also not by a run that is killed: the next
// one removes its temporary. A folder or a read-only file at `path` is
// refused before anything is written, and so is `sourceFile`, the
// data-record file being exported, under whatever name (a link) `path`
// reaches it. Failures are "ExportDlg" 3 (the file cannot be written).
CsvResult writeReplacing(const QString& path, const QString& sourceFile,
                         const std::function<CsvResult(const QString& temporaryPath)>& write);

// "ExportDlg" 3 with what went wrong.
CsvResult cannotWriteFile(const QString& detail);

// A path in the system's character set, for the C and C++ libraries.
std::string systemPath(const QString& path);
