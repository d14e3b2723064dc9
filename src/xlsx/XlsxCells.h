#pragma once
#include <string>
#include <string_view>

// How a text of an export becomes a workbook cell.
namespace xlsxcells {

// Record time text "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD hh:mm:ss.mmm" of a
// real calendar date and time from 1900-03-01 on, as an Excel serial date
// (days since 1899-12-30, the time of day as the fraction; Excel counts a
// 29 February 1900 that never was, so earlier dates would be a day off and
// stay text). False for anything else.
bool timeSerial(std::string_view text, double* serial, bool* milliseconds);

// A plain decimal number ("-12", "0.5", "73.13", "1.5e+20") whose value a
// double holds exactly as written to 15 significant digits, Excel's
// precision. Leading zeros ("007"), a bare dot, a sign other than a leading
// minus, or more digits than Excel keeps make it text, so no cell shows
// something other than what the file holds.
bool plainNumber(std::string_view text, double* value);

// Whether Excel would read part of the text as its escape of a character
// ("_x0041_" shows as "A"), and the text with each such part escaped once
// more ("_x005F_x0041_"), so the cell shows what the file holds.
bool needsEscapeProtection(std::string_view text);
std::string protectEscapes(std::string_view text);

} // namespace xlsxcells
