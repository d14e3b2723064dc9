#pragma once
#include <QString>

// libxlsxwriter keeps a sheet's rows in temporary files and copies them
// into the workbook at close, and it checks none of those writes: a disk
// that fills up meanwhile gives a workbook whose sheets stop part-way, and
// a success. Reading each sheet back to its end is the one way to know.
// Empty when every sheet of the workbook at `path` is whole; otherwise
// what is wrong, in words.
QString incompleteWorkbook(const QString& path);
