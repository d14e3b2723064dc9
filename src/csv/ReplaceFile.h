#pragma once
#include "csv/CsvResult.h"

#include <QString>

#include <functional>

// Writes a new file for `path` the safe way: `write` fills a temporary file
// in the same folder (created empty, named after the target), which is
// renamed over `path` only when `write` succeeded, keeping the permissions
// of a file it replaces. A full disk, a cancel or an unreadable page then
// never costs the user the file that was there, and no half-written file is
// left. A folder or a read-only file at `path` is refused before anything
// is written. Failures are "ExportDlg" 3 (the file cannot be written).
CsvResult writeReplacing(const QString& path, const std::function<CsvResult(const QString& temporaryPath)>& write);

// "ExportDlg" 3 with what went wrong.
CsvResult cannotWriteFile(const QString& detail);

// A path in the system's character set, for the C and C++ libraries.
std::string systemPath(const QString& path);
