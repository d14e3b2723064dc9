#include "csv/SqliteNumberText.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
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

// Rounds `d` (18 significant digits, correctly rounded) half up to 15, as
// SQLite rounds. False when the digits after the 15th lie so close to
// halfway that SQLite's long double rounding may go either way; outside
// that margin the 18-digit rounding cannot have moved the value across
// halfway, so rounding its digits again gives the value's own rounding.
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

// The places a decimal of a panel has, as powers of ten (each exact in a
// double). Values of more places go to the exact rounding, which writes
// them just as well: every try that fails here costs a value that is no
// short decimal (a computed double) a fifth of that rounding.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4};

// Rounds a non-negative double below 2^52 to the nearest integer in the
// current (nearest) rounding mode: adding 2^52 leaves no fraction bits.
// Two additions inline, where std::nearbyint is a library call that saves
// and restores the floating-point environment. Values of 2^52 and beyond
// come out at least 2^52 - 1, which the callers reject as too large anyway.
inline double roundToInteger(double value)
{
    return (value + 0x1p52) - 0x1p52;
}

// Process values are mostly decimals of a few places (23.5, 101.25,
// 0.001): finds the digits r and places k of a decimal r / 10^k of at most
// 15 digits whose nearest double is `magnitude`. The division of two exact
// doubles is rounded correctly, so the test is exact. Any such decimal is
// the 15-digit rounding SQLite gives: the value lies within half an ulp
// (at most 1.2e-16 of it) of the decimal, well inside half a step of the
// 15-digit grid (at least 5e-16 of it), so no rounding, SQLite's long
// double one included, can go to another neighbour. Costs half of the
// exact rounding below on such values, whose decimal mostly fits at the
// second or third try. False when no decimal of up to 4 places fits. It also follows that every k that fits gives the
// same digits, so trying fewer places than all changes no text, only which
// path writes it.
bool fewPlaces(double magnitude, Digits& d)
{
    if (magnitude >= 1e15)
        return false;
    int first = 0;
    int last = int(std::size(powersOfTen)) - 1;
    // A double whose lowest 29 mantissa bits are clear (a 32-bit float
    // widened, as many panels log them) is m / 2^f with m odd. The nearest
    // double of a decimal that is not exactly m / 2^f has bits as random
    // as any below its 24th; so only the exact decimal, f places, can fit.
    // One try instead of twelve failed ones for 54.3300018310547.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    if ((bits & 0x1FFFFFFF) == 0) {
        const int exponent = int(bits >> 52) - 1075; // magnitude = (2^52 + mantissa) * 2^exponent
        const int places = -(exponent + std::countr_zero(bits | (std::uint64_t(1) << 52)));
        if (places > last)
            return false;
        first = last = std::max(places, 0);
    }
    for (int k = first; k <= last; ++k) {
        const double product = magnitude * powersOfTen[k];
        const double scaled = roundToInteger(product);
        if (scaled >= 1e15)
            return false;
        // The product of a fitting decimal's value lies within 2^-52 of r
        // (half an ulp of the value, half an ulp of the product), so a
        // product farther off needs no division (a slow instruction). Only
        // a shortcut: the division decides, and a value turned away still
        // gets its text from the conversion.
        if (std::fabs(product - scaled) > scaled * 0x1p-51 || scaled / powersOfTen[k] != magnitude)
            continue;
        const auto r = static_cast<std::int64_t>(scaled);
        d.count = int(std::to_chars(d.digit, d.digit + sizeof d.digit, r).ptr - d.digit);
        d.exponent = d.count - 1 - k;
        return true;
    }
    return false;
}

// 10^0 to 10^19, every one within 64 bits.
constexpr std::uint64_t integerPowersOfTen[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
    10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

__extension__ using Uint128 = unsigned __int128;

enum class Rounded { Done, NearHalfway, OutOfRange };

// SQLite rounds in long double arithmetic, which lands within about 1e-4
// of a unit of the 15th digit of the exact value (measured: at most
// 5.3e-5 over ten million values around halfway points). Values closer to
// halfway than 1/256 of a unit, some forty times that, are left to SQLite;
// one value in 128 is.
constexpr int halfwayMarginBits = 8;

// The 15 significant digits of a value of the range SQLite writes without
// an exponent (1e-5 up to 1e15), rounded half up as SQLite rounds, in one
// exact computation: the value is m / 2^s for the integers m (53 bits)
// and s (3 to 69 in this range), so the value times 10^k, with k = 14 -
// the value's decimal exponent (0 to 19), is the integer m * 10^k (at most
// 117 bits) shifted right by s. What the shift drops is the exact
// remainder, which tells both the rounding and how near halfway it is;
// std::to_chars with a precision gives the rounding but not that, so the
// distance would cost three more digits from a conversion that already
// costs twice this whole function.
Rounded roundTo15Exactly(double magnitude, Digits& d)
{
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return Rounded::OutOfRange;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int shift = 1075 - int(bits >> 52); // magnitude = mantissa / 2^shift
    // The decimal exponent of 2^(52 - shift), the value's lowest power of
    // two: the value's own is this or one more.
    int exponent = std::max(((52 - shift) * 78913) >> 18, -5);
    Uint128 scaled = Uint128(mantissa) * integerPowersOfTen[14 - exponent];
    if ((scaled >> shift) >= integerPowersOfTen[15]) {
        ++exponent;
        scaled = Uint128(mantissa) * integerPowersOfTen[14 - exponent];
    }
    const Uint128 unit = Uint128(1) << shift; // one unit of the 15th digit
    const Uint128 fraction = scaled & (unit - 1);
    const Uint128 half = unit >> 1;
    const Uint128 fromHalf = fraction > half ? fraction - half : half - fraction;
    if ((fromHalf << halfwayMarginBits) < unit)
        return Rounded::NearHalfway;
    std::uint64_t digits = std::uint64_t(scaled >> shift) + (fraction > half ? 1 : 0);
    if (digits == integerPowersOfTen[15]) {
        // 9.99...95 became 10: one power of ten more.
        digits = integerPowersOfTen[14];
        ++exponent;
    }
    d.count = int(std::to_chars(d.digit, d.digit + sizeof d.digit, digits).ptr - d.digit);
    d.exponent = exponent;
    return Rounded::Done;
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
    switch (roundTo15Exactly(magnitude, digits)) {
    case Rounded::Done:
        return writeGeneral(digits, negative, out);
    case Rounded::NearHalfway:
        return nullptr;
    case Rounded::OutOfRange:
        break;
    }
    // Values written with an exponent, rare in process data: one correctly
    // rounded conversion (libstdc++'s Ryu printf) to 18 significant
    // digits, the first 15 the text, the last three how near halfway.
    char text[bufferSize];
    const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
    parseScientific(text, result.ptr, digits);
    if (!roundTo15(digits))
        return nullptr;
    return writeGeneral(digits, negative, out);
}

char* realText(double value, char* out)
{
    if (char* end = formatReal(value, out))
        return end;
    // What SQLite's own number to text conversion runs for a REAL.
    sqlite3_snprintf(bufferSize, out, "%!.15g", value);
    return out + std::strlen(out);
}

} // namespace SqliteNumberText
