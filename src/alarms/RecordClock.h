#pragma once
#include <QString>

#include <optional>
#include <string_view>

#include <sqlite3.h>

// The times of an alarm file or an operation log as the grid shows them:
// the local date and time, taken to whole seconds, counted as seconds of
// that clock from 1970-01-01 00:00:00. The analyses take differences and
// 10-minute intervals on this clock, so an interval starts at 08:10 on the
// wall as the user reads it, and a file that stores text needs no
// conversion through the C library at all. Across a daylight-saving change
// a difference is off by the hour the clock jumped, as it is for someone
// reading the grid.
//
// A cell is read in the file's storage, as the store decided it: record
// time text ("YYYY-MM-DD hh:mm:ss", milliseconds after a dot dropped), or
// milliseconds since 1970 (UTC) as an INTEGER or as decimal text, rounded
// down to the second and placed in local time. Anything else is damaged: a
// text that is no real calendar date and time, a millisecond cell holding
// text with other characters, a REAL or a BLOB.
class RecordClock
{
public:
    enum Cell { Empty, Damaged, Time };

    explicit RecordClock(bool millisecondTimes) : milliseconds(millisecondTimes) {}

    // Column i of the row `statement` stands on; `seconds` is set for Time.
    // NULL and the empty text are Empty.
    Cell read(sqlite3_stmt* statement, int i, qint64& seconds);
    // The same for a value an SQL function is given.
    Cell read(sqlite3_value* value, qint64& seconds);

    // Record time text, strictly: year, month, day, hour, minute and second
    // in their ranges, an optional dot and digits after, nothing else.
    static std::optional<qint64> parseText(std::string_view text);
    // Seconds of the clock as record time text, without milliseconds.
    static QString text(qint64 seconds);
    // Seconds since 1970 (UTC) as seconds of the local clock; nothing where
    // the C library cannot place them.
    std::optional<qint64> fromUtc(qint64 utcSeconds);

    // Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
    static qint64 daysFromCivil(qint64 year, unsigned month, unsigned day);

private:
    template <typename Source>
    Cell readCell(const Source& cell, qint64& seconds);
    // parseText, with the day number of the last date read kept.
    std::optional<qint64> parse(std::string_view text);

    bool milliseconds;
    char cachedDate[10] = {};
    qint64 cachedDays = 0;
    bool dateCached = false;
    // The local clock's offset is looked up once per quarter of an hour of
    // UTC: zones change their offset on the quarter hour, and the C
    // library's localtime_r, with its lock, was most of a pass's time.
    qint64 cachedBlock = 0;
    qint64 cachedOffset = 0;
    bool cached = false;
};

// The records counted: those whose time lies at or after `from` and at or
// before `to` (seconds of the record clock), either end open when not given.
struct ClockRange {
    std::optional<qint64> from;
    std::optional<qint64> to;

    bool contains(qint64 seconds) const { return (!from || seconds >= *from) && (!to || seconds <= *to); }
};
