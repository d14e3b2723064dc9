#pragma once
// Reads back what the tests check of an .xlsx workbook: the sheets in
// order with their names and cells, whether the header row is frozen, and
// for each cell its bold font and number format from the styles. The parts
// come out of the zip through `unzip -p`.
#include <QString>

#include <vector>

struct XlsxCell {
    QString ref;          // "B2"
    bool number = false;  // a <v> number; otherwise an inline string
    QString value;        // the number as written, or the text with _xHHHH_ decoded
    bool bold = false;
    QString numberFormat; // the format code, empty for General
};

struct XlsxSheet {
    QString name;
    bool headerFrozen = false;
    std::vector<std::vector<XlsxCell>> rows;
};

struct XlsxWorkbook {
    bool ok = false;
    QString error;
    std::vector<XlsxSheet> sheets;
};

// False from unzipAvailable() when the unzip program cannot be run.
bool unzipAvailable();
XlsxWorkbook readWorkbook(const QString& path);
