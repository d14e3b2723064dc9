/*
 * Cell helpers for the xlsx export: finding text that would read as a _xHHHH_ escape and
 * protecting it, turning "YYYY-MM-DD hh:mm:ss[.mmm]" into a day serial counted from 1899-12-30,
 * and accepting as numbers only plain decimals of at most 15 significant digits. Dates use the
 * proleptic Gregorian calendar.
 */
#include "xlsx/XlsxCells.h"

#include <cctype>
#include <charconv>

namespace xlsxcells {
namespace {

bool digits(std::string_view text, size_t at, size_t count, int* value)
{
    // Reads exactly count characters from at without a bound check; timeSerial has already fixed
    // the length.
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(int year, int month, int day)
{
    // Counting years from March puts the leap day last. Example: 2000-03-01 gives era 5, yearOfEra
    // 0, dayOfYear 0, and 5*146097-719468 = 11017 days.
    year -= month <= 2;
    // Floors the division for negative years, where / alone would round toward zero.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - int(era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool isEscapeAt(std::string_view text, size_t at)
{
    // Needs seven characters: "_x004A_" matches, "_x04A_" does not.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (size_t i = at + 2; i < at + 6; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

} // namespace

bool needsEscapeProtection(std::string_view text)
{
    for (size_t at = text.find("_x"); at != std::string_view::npos; at = text.find("_x", at + 1)) {
        if (isEscapeAt(text, at))
            return true;
    }
    return false;
}

std::string protectEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 7);
    for (size_t i = 0; i < text.size(); ++i) {
        // "_x0041_" is written "_x005F_x0041_", which a reader decodes back to the original text.
        if (isEscapeAt(text, i))
            out += "_x005F";
        out += text[i];
    }
    return out;
}

bool timeSerial(std::string_view text, double* serial, bool* milliseconds)
{
    // Only lengths 19 and 23 pass, so every index below is in range.
    if (text.size() != 19 && text.size() != 23)
        return false;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    int year, month, day, hour, minute, second, ms = 0;
    if (!digits(text, 0, 4, &year) || !digits(text, 5, 2, &month) || !digits(text, 8, 2, &day)
        || !digits(text, 11, 2, &hour) || !digits(text, 14, 2, &minute) || !digits(text, 17, 2, &second))
        return false;
    if (text.size() == 23 && (text[19] != '.' || !digits(text, 20, 3, &ms)))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return false;
    static const long long excelEpoch = daysFromCivil(1899, 12, 30);
    static const long long firstDay = daysFromCivil(1900, 3, 1);
    const long long days = daysFromCivil(year, month, day);
    // Example: 1900-03-01 00:00:00 is 61 days after 1899-12-30, giving serial 61.0; at 12:00:00 it
    // is 61.5.
    if (days < firstDay)
        return false;
    const double seconds = hour * 3600.0 + minute * 60.0 + second + ms / 1000.0;
    *serial = double(days - excelEpoch) + seconds / 86400.0;
    *milliseconds = text.size() == 23;
    return true;
}

bool plainNumber(std::string_view text, double* value)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && text[i] == '-')
        ++i;
    const size_t intStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    const size_t intDigits = i - intStart;
    // Leading zeros such as "007" are refused, while "0" and "0.5" pass.
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    int significant = 0;
    bool leading = true;
    for (size_t k = intStart; k < i; ++k) {
        leading = leading && text[k] == '0';
        significant += leading ? 0 : 1;
    }
    if (i < n && text[i] == '.') {
        const size_t fracStart = ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fracStart)
            return false;
        // Trailing zeros of the fraction add nothing; zeros after the point
        // before the first other digit are not significant either.
        size_t last = i;
        // Example: "0.00120" trims to "0012", skips its leading zeros and counts 2 significant
        // digits.
        while (last > fracStart && text[last - 1] == '0')
            --last;
        for (size_t k = fracStart; k < last; ++k) {
            leading = leading && text[k] == '0';
            significant += leading ? 0 : 1;
        }
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t expStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == expStart)
            return false;
    }
    // More than 15 significant digits are refused, so "1234567890123456" stays text rather than
    // losing its last digit in a double.
    if (i != n || significant > 15)
        return false;
    // An exponent too large for a double makes from_chars report an error, and the text is
    // refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + n, *value);
    return error == std::errc() && end == text.data() + n;
}

} // namespace xlsxcells
