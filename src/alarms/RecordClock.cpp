#include "alarms/RecordClock.h"

#include <cstring>
#include <ctime>

namespace {

constexpr qint64 secondsPerDay = 86400;
// The block of UTC seconds whose local offset is cached together.
constexpr qint64 offsetBlock = 900;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isLeapYear(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(qint64 year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads up to `maxDigits` digits (at least one) at text[i].
bool readNumber(std::string_view text, size_t& i, int maxDigits, qint64& value)
{
    const size_t start = i;
    value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && int(i - start) < maxDigits)
        value = value * 10 + (text[i++] - '0');
    return i > start && (i == text.size() || text[i] < '0' || text[i] > '9');
}

bool expect(std::string_view text, size_t& i, char c)
{
    if (i >= text.size() || text[i] != c)
        return false;
    ++i;
    return true;
}

// A whole number of milliseconds as decimal text: an optional '-', digits.
std::optional<qint64> parseMilliseconds(std::string_view text)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    qint64 value = 0;
    // 18 digits stay within 64 bits and beyond any time the C library places.
    if (!readNumber(text, i, 18, value) || i != text.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

qint64 RecordClock::daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Howard Hinnant's days_from_civil: years start in March, so the leap
    // day comes last and the day of the year follows from the month alone.
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(const char* p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Whether two texts begin with the same 10 bytes ("YYYY-MM-DD"), compared
// as two words rather than through a call to memcmp.
bool sameDate(const char* a, const char* b)
{
    quint64 a8 = 0, b8 = 0;
    quint16 a2 = 0, b2 = 0;
    std::memcpy(&a8, a, 8);
    std::memcpy(&b8, b, 8);
    std::memcpy(&a2, a + 8, 2);
    std::memcpy(&b2, b + 8, 2);
    return a8 == b8 && a2 == b2;
}

// "hh:mm:ss" at 11 with every digit in its place, optionally followed by
// a dot and digits: the time of day of a canonical record time text.
bool readCanonicalClock(std::string_view text, qint64& hour, qint64& minute, qint64& second)
{
    if (text.size() < 19)
        return false;
    const char* p = text.data();
    if (p[10] != ' ' || !isDigit(p[11]) || !isDigit(p[12]) || p[13] != ':' || !isDigit(p[14]) || !isDigit(p[15])
        || p[16] != ':' || !isDigit(p[17]) || !isDigit(p[18]))
        return false;
    if (text.size() > 19) {
        if (p[19] != '.' || text.size() == 20)
            return false;
        for (size_t i = 20; i < text.size(); ++i)
            if (!isDigit(p[i]))
                return false;
    }
    hour = twoDigits(p + 11);
    minute = twoDigits(p + 14);
    second = twoDigits(p + 17);
    return true;
}

// "YYYY-MM-DD hh:mm:ss" with every digit in its place, as panels and the
// store write it, optionally with a dot and digits after: read by
// position, which is most of what a pass over a file of text times costs.
bool readCanonical(std::string_view text, qint64& year, qint64& month, qint64& day, qint64& hour, qint64& minute,
                   qint64& second)
{
    if (!readCanonicalClock(text, hour, minute, second))
        return false;
    const char* p = text.data();
    if (!isDigit(p[0]) || !isDigit(p[1]) || !isDigit(p[2]) || !isDigit(p[3]) || p[4] != '-' || !isDigit(p[5])
        || !isDigit(p[6]) || p[7] != '-' || !isDigit(p[8]) || !isDigit(p[9]))
        return false;
    year = twoDigits(p) * 100 + twoDigits(p + 2);
    month = twoDigits(p + 5);
    day = twoDigits(p + 8);
    return true;
}

// The same text as "%d-%d-%d %d:%d:%d" reads it: fewer digits allowed.
bool readLoose(std::string_view text, qint64& year, qint64& month, qint64& day, qint64& hour, qint64& minute,
               qint64& second)
{
    size_t i = 0;
    if (!readNumber(text, i, 4, year) || !expect(text, i, '-') || !readNumber(text, i, 2, month)
        || !expect(text, i, '-') || !readNumber(text, i, 2, day) || !expect(text, i, ' ')
        || !readNumber(text, i, 2, hour) || !expect(text, i, ':') || !readNumber(text, i, 2, minute)
        || !expect(text, i, ':') || !readNumber(text, i, 2, second))
        return false;
    if (i < text.size()) {
        qint64 fraction = 0;
        if (!expect(text, i, '.') || !readNumber(text, i, 9, fraction) || i != text.size())
            return false;
    }
    return true;
}

} // namespace

std::optional<qint64> RecordClock::parseText(std::string_view text)
{
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readCanonical(text, year, month, day, hour, minute, second)
        && !readLoose(text, year, month, day, hour, minute, second))
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, unsigned(month)) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    return daysFromCivil(year, unsigned(month), unsigned(day)) * secondsPerDay + hour * 3600 + minute * 60 + second;
}

QString RecordClock::text(qint64 seconds)
{
    // civil_from_days, the inverse of daysFromCivil.
    const qint64 days = floorDiv(seconds, secondsPerDay);
    const qint64 inDay = seconds - days * secondsPerDay;
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2);
    return QString::asprintf("%lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                             static_cast<long long>(month), static_cast<long long>(day),
                             static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                             static_cast<long long>(inDay % 60));
}

std::optional<qint64> RecordClock::fromUtc(qint64 utcSeconds)
{
    const auto localOf = [](qint64 utc) -> std::optional<qint64> {
        const std::time_t t = std::time_t(utc);
        std::tm tm{};
        if (!localtime_r(&t, &tm))
            return std::nullopt;
        return daysFromCivil(qint64(tm.tm_year) + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) * secondsPerDay
            + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    };
    const qint64 block = floorDiv(utcSeconds, offsetBlock);
    if (cached && block == cachedBlock)
        return utcSeconds + cachedOffset;
    const std::optional<qint64> local = localOf(utcSeconds);
    if (!local)
        return std::nullopt;
    // The offset holds for the whole block only when its first and last
    // second agree; a block with a change inside is looked up each time.
    const qint64 first = block * offsetBlock;
    const std::optional<qint64> atFirst = localOf(first);
    const std::optional<qint64> atLast = localOf(first + offsetBlock - 1);
    if (atFirst && atLast && *atFirst - first == *atLast - (first + offsetBlock - 1)
        && *atFirst - first == *local - utcSeconds) {
        cached = true;
        cachedBlock = block;
        cachedOffset = *local - utcSeconds;
    }
    return local;
}

namespace {

// A cell of a row, or a value handed to an SQL function, read alike.
// text() is nothing for NULL.
struct ColumnCell {
    sqlite3_stmt* statement;
    int i;
    int type() const { return sqlite3_column_type(statement, i); }
    qint64 integer() const { return sqlite3_column_int64(statement, i); }
    // Up to a NUL inside it, as the grid shows the cell.
    std::optional<std::string_view> text() const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        if (!t)
            return std::nullopt;
        return std::string_view(t);
    }
};

struct ValueCell {
    sqlite3_value* value;
    int type() const { return sqlite3_value_type(value); }
    qint64 integer() const { return sqlite3_value_int64(value); }
    std::optional<std::string_view> text() const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (!t)
            return std::nullopt;
        return std::string_view(t);
    }
};

} // namespace

template <typename Source>
RecordClock::Cell RecordClock::readCell(const Source& cell, qint64& seconds)
{
    std::optional<qint64> value;
    if (!milliseconds) {
        // A number SQLite holds reads as its digits here, which are no time
        // text: one call less per cell than asking for the type first.
        const std::optional<std::string_view> text = cell.text();
        if (!text || text->empty())
            return Empty;
        value = parse(*text);
    } else {
        const int type = cell.type();
        if (type == SQLITE_NULL)
            return Empty;
        std::optional<qint64> ms;
        if (type == SQLITE_INTEGER) {
            ms = cell.integer();
        } else if (type == SQLITE_TEXT) {
            const std::string_view text = cell.text().value_or(std::string_view());
            if (text.empty())
                return Empty;
            ms = parseMilliseconds(text);
        }
        if (ms)
            value = fromUtc(floorDiv(*ms, 1000));
    }
    if (!value)
        return Damaged;
    seconds = *value;
    return Time;
}

std::optional<qint64> RecordClock::parse(std::string_view text)
{
    // Times of one day share their date: its day number is kept, and only
    // the time of day is read again.
    if (dateCached && text.size() >= 19 && sameDate(text.data(), cachedDate)) {
        qint64 hour = 0, minute = 0, second = 0;
        if (readCanonicalClock(text, hour, minute, second) && hour <= 23 && minute <= 59 && second <= 59)
            return cachedDays * secondsPerDay + hour * 3600 + minute * 60 + second;
    }
    const std::optional<qint64> value = parseText(text);
    if (value && text.size() >= 10 && text[4] == '-' && text[7] == '-' && text.size() >= 19 && text[10] == ' ') {
        std::memcpy(cachedDate, text.data(), sizeof cachedDate);
        cachedDays = floorDiv(*value, secondsPerDay);
        dateCached = true;
    }
    return value;
}

RecordClock::Cell RecordClock::read(sqlite3_stmt* statement, int i, qint64& seconds)
{
    return readCell(ColumnCell{statement, i}, seconds);
}

RecordClock::Cell RecordClock::read(sqlite3_value* value, qint64& seconds)
{
    return readCell(ValueCell{value}, seconds);
}
