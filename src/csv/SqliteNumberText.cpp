#include "csv/SqliteNumberText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace SqliteNumberText {

namespace {

constexpr int significantDigits = 15;

// The decimal digits of a positive double and the power of ten of the first.
struct Digits {
    char digit[20];
    int count = 0;
    int exponent = 0;
};

// Parses to_chars' scientific text "d.ddde+XX" (or "de+XX").
void parseScientific(const char* text, const char* end, Digits& d)
{
    d.count = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            d.digit[d.count++] = *p;
    }
    ++p; // 'e'
    const bool negative = *p == '-';
    ++p;
    int exponent = 0;
    for (; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    d.exponent = negative ? -exponent : exponent;
}

// Rounds `d` (18 significant digits) half up to 15. False when the digits
// after the 15th lie so close to halfway that SQLite's long double rounding
// may go either way.
bool roundTo15(Digits& d)
{
    const int tail = (d.digit[15] - '0') * 100 + (d.digit[16] - '0') * 10 + (d.digit[17] - '0');
    if (tail >= 490 && tail <= 510)
        return false;
    d.count = significantDigits;
    if (tail < 500)
        return true;
    int i = significantDigits - 1;
    while (i >= 0 && d.digit[i] == '9') {
        d.digit[i] = '0';
        --i;
    }
    if (i >= 0) {
        ++d.digit[i];
    } else {
        // 9.99…95 became 10: one digit, one power of ten more.
        d.digit[0] = '1';
        d.count = 1;
        ++d.exponent;
    }
    return true;
}

char* writeExponent(int exponent, char* out)
{
    *out++ = 'e';
    if (exponent < 0) {
        *out++ = '-';
        exponent = -exponent;
    } else {
        *out++ = '+';
    }
    if (exponent >= 100) {
        *out++ = char('0' + exponent / 100);
        exponent %= 100;
    }
    *out++ = char('0' + exponent / 10);
    *out++ = char('0' + exponent % 10);
    return out;
}

// printf's %g layout for 15 digits, with SQLite's ".0" on a value that has
// no fraction digit left.
char* writeGeneral(const Digits& d, bool negative, char* out)
{
    int count = d.count;
    while (count > 1 && d.digit[count - 1] == '0')
        --count;
    if (negative)
        *out++ = '-';
    const int exponent = d.exponent;
    if (exponent < -4 || exponent >= significantDigits) {
        *out++ = d.digit[0];
        *out++ = '.';
        if (count > 1) {
            std::memcpy(out, d.digit + 1, size_t(count - 1));
            out += count - 1;
        } else {
            *out++ = '0';
        }
        return writeExponent(exponent, out);
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = exponent + 1; i < 0; ++i)
            *out++ = '0';
        std::memcpy(out, d.digit, size_t(count));
        return out + count;
    }
    // Integer part: the digits up to the exponent, zeros where none are left.
    for (int i = 0; i <= exponent; ++i)
        *out++ = i < count ? d.digit[i] : '0';
    *out++ = '.';
    if (count > exponent + 1) {
        std::memcpy(out, d.digit + exponent + 1, size_t(count - exponent - 1));
        out += count - exponent - 1;
    } else {
        *out++ = '0';
    }
    return out;
}

// Powers of ten a double holds exactly.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

// Process values are mostly decimals of a few places (23.5, 101.25,
// 0.001): finds the digits r and places k of a decimal r / 10^k of at most
// 15 digits whose nearest double is `magnitude`. The division of two exact
// doubles is rounded correctly, so the test is exact. Any such decimal is
// the 15-digit rounding SQLite gives: the value lies within half an ulp
// (at most 1.2e-16 of it) of the decimal, well inside half a step of the
// 15-digit grid (at least 5e-16 of it), so no rounding, SQLite's long
// double one included, can go to another neighbour. Saves std::to_chars'
// shortest search, which costs several times as much. False when no
// decimal of up to 11 places fits.
bool fewPlaces(double magnitude, Digits& d)
{
    if (magnitude >= 1e15)
        return false;
    for (int k = 0; k < int(std::size(powersOfTen)); ++k) {
        const double product = magnitude * powersOfTen[k];
        const double scaled = std::nearbyint(product);
        if (scaled >= 1e15)
            return false;
        // The product of a fitting decimal's value lies within 2^-52 of r
        // (half an ulp of the value, half an ulp of the product), so a
        // product farther off needs no division (a slow instruction). Only
        // a shortcut: the division decides, and a value turned away still
        // gets its text from std::to_chars below.
        if (std::fabs(product - scaled) > scaled * 0x1p-51 || scaled / powersOfTen[k] != magnitude)
            continue;
        const auto r = static_cast<std::int64_t>(scaled);
        d.count = int(std::to_chars(d.digit, d.digit + sizeof d.digit, r).ptr - d.digit);
        d.exponent = d.count - 1 - k;
        return true;
    }
    return false;
}

} // namespace

char* formatInteger(std::int64_t value, char* out)
{
    return std::to_chars(out, out + bufferSize, value).ptr;
}

char* formatReal(double value, char* out)
{
    if (!std::isfinite(value))
        return nullptr;
    if (value == 0.0) {
        // SQLite tests the sign with "< 0", so a negative zero has none.
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Subnormal values carry fewer than 15 digits of precision, so their
    // shortest text says less than SQLite's 15 digits do.
    if (magnitude >= 1e100 || magnitude < DBL_MIN)
        return nullptr;

    Digits digits;
    if (fewPlaces(magnitude, digits))
        return writeGeneral(digits, negative, out);
    char text[bufferSize];
    // The shortest text that reads back as the value: when it has 15 digits
    // or fewer, the value lies within half an ulp of it, far from any
    // halfway point between 15-digit numbers, so it is the rounded text.
    auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    parseScientific(text, result.ptr, digits);
    if (digits.count > significantDigits) {
        result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
        parseScientific(text, result.ptr, digits);
        if (!roundTo15(digits))
            return nullptr;
    }
    return writeGeneral(digits, negative, out);
}

} // namespace SqliteNumberText
