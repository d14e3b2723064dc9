#pragma once
#include <QStringView>

// A plain decimal number as the grid and the curve settings accept it: an
// optional leading '-', then digits with at most one '.', neither first nor
// last. No sign '+', no exponent, no blanks.
bool isNumberText(QStringView text);

// The number a text begins with, as the C library's atof reads it: blanks
// skipped, an optional sign, digits with a decimal point and an exponent;
// whatever follows is ignored, and a text that begins with no number is 0.
// "12.5abc" is 12.5, "abc" is 0. Curves draw cells through it, so a cell
// that holds text still gives a point.
double leadingNumber(QStringView text);
