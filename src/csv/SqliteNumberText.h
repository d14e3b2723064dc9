#pragma once
#include <cstdint>

// The text SQLite gives a number (what sqlite3_column_text returns for an
// INTEGER or REAL value), written without asking SQLite. Asking SQLite costs
// half of a CSV export: it formats a REAL digit by digit in long double
// arithmetic and allocates a buffer per cell. std::to_chars does the same
// work several times faster. Neither function needs a statement or a
// connection, so a thread other than the one stepping SQLite can format.
//
// SQLite renders a REAL as printf's "%!.15g": 15 significant digits,
// trailing zeros dropped, ".0" kept on integral values ("5.0", "1.0e+20"),
// an exponent of at least two digits, and no sign on a negative zero.
namespace SqliteNumberText {

// Room for the longest text either function writes, with a spare byte.
constexpr int bufferSize = 32;

// Writes the text of `value` at `out` and returns the end. Never fails.
char* formatInteger(std::int64_t value, char* out);

// Writes the text of `value` at `out` and returns the end, or returns
// nullptr when this value may come out differently from SQLite's own
// text: SQLite rounds in long double arithmetic, which can tip the 15th
// digit the other way when the value lies within a hair of halfway between
// two 15-digit numbers, and it scales values of 1e100 and beyond by an
// inexact constant; subnormal values are left to it too. About one
// computed double in a hundred falls in that margin (values with few
// digits, what panels record, never do); the caller then takes SQLite's
// text for that one cell.
char* formatReal(double value, char* out);

// formatReal, or for the values it leaves to SQLite, SQLite's own
// formatting of them (sqlite3_snprintf with the format SQLite's number to
// text conversion uses): always SQLite's text, slower for those few.
char* realText(double value, char* out);

} // namespace SqliteNumberText
