#pragma once
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// What the alarm analysis learns of an alarm file in its one pass: the
// figures of the alarm-management standards (ISA-18.2 / IEC 62682, EEMUA
// 191) and what a window or a printed report shows beside them - the
// raises of every 10-minute interval for a chart, the alarms behind the
// figures and the records to open for each. It holds a few numbers per
// alarm ID and per interval that saw raises, never the records.
//
// Times are seconds of the record clock (RecordClock): the local date and
// time the grid shows, from 1970-01-01 00:00:00; RecordClock::text gives
// their text.

// An alarm record, to open in the report: its rowid (where the table has
// one; the page that holds it follows from the store) and its key.
struct AlarmRecordRef {
    qint64 key = 0;
    std::optional<qint64> rowid;
    qint64 raised = 0;

    bool operator==(const AlarmRecordRef&) const = default;
};

struct AlarmIdCount {
    QString id;
    qint64 raises = 0;
    AlarmRecordRef first; // its first raise in the file
};

// A 10-minute interval of the clock (08:00, 08:10, ...) with raises in it.
struct AlarmInterval {
    qint64 start = 0;
    qint64 raises = 0;
    AlarmRecordRef first; // the first record read of the interval
};

struct ChatteringAlarm {
    QString id;
    // Raises that came at most 60 s after the raise two before them of the
    // same ID: 1 for a single burst of three.
    qint64 chatteringRaises = 0;
    AlarmRecordRef firstBurst; // the first raise of its first burst
};

// An ID with at least one alarm active for more than 24 hours, by its
// longest: a recovered one (`recovered`) or one never recovered, then
// counted to the latest raise of the file (or range).
struct StandingAlarm {
    QString id;
    qint64 activeSeconds = 0;
    bool recovered = false;
    AlarmRecordRef record;
    qint64 neverRecovered = 0; // alarms of the ID without a recover time
};

// Time cells the figures could not use, each counted once. An alarm whose
// raise time is empty or damaged is left out entirely; a damaged recover
// time leaves its alarm out of `standing` (it may or may not have stood);
// a damaged acknowledge time leaves it out of the acknowledgement times.
struct SkippedTimeCells {
    qint64 raiseEmpty = 0;
    qint64 raiseDamaged = 0;
    qint64 recoverDamaged = 0;
    // A side-table row whose acknowledge time is empty: not acknowledged.
    qint64 acknowledgeEmpty = 0;
    qint64 acknowledgeDamaged = 0;

    qint64 total() const { return raiseEmpty + raiseDamaged + recoverDamaged + acknowledgeEmpty + acknowledgeDamaged; }
};

struct AlarmFigures {
    // The figures by their definitions.
    qint64 total = 0;         // alarms raised (in the range)
    qint64 intervals = 0;     // 10-minute intervals from the earliest raise's to the latest's
    double per10minAverage = 0;
    qint64 per10minMax = 0;
    double floodPercent = 0;  // intervals with more than 10 raises, in % of all intervals
    std::vector<AlarmIdCount> top10;
    double top10Percent = 0;
    QStringList chatteringIds;
    qint64 standing = 0;      // alarms active more than 24 hours
    std::optional<qint64> ackMedianSeconds;
    std::optional<qint64> ackP90Seconds;

    // Around them.
    qint64 firstRaise = 0;
    qint64 lastRaise = 0;
    qint64 floodIntervals = 0;
    qint64 distinctIds = 0;
    qint64 neverRecovered = 0;
    qint64 acknowledged = 0;
    qint64 outsideRange = 0;  // readable raises outside --from/--to
    SkippedTimeCells skipped;
    bool millisecondTimes = false;
    bool hasSideTable = false;
    // Intervals that saw raises, in time order; those between them saw none.
    // A deque, as the pass gathers them: handed over without a copy.
    std::deque<AlarmInterval> raisesPer10Minutes;
    std::vector<ChatteringAlarm> chattering; // in the order of chatteringIds
    std::vector<StandingAlarm> standingAlarms; // longest first, ties by ID

    // The 10-minute interval (its start) that holds a time of the clock.
    static qint64 intervalStart(qint64 seconds);
};

// ISA-18.2's recommended figures for an alarm system, meant over at least
// 30 days of alarms, and whether a file's figures keep within them.
enum class AlarmGuide {
    Per10minAverage, // about 1 very likely acceptable, about 2 the most manageable
    Per10minMax,     // at most 10
    FloodPercent,    // under about 1 %
    Top10Percent,    // under about 1-5 %
    Chattering,      // none
    Standing,        // under 5 (the guide: on any day; here the whole file or range)
};

struct AlarmGuideCheck {
    AlarmGuide guide;
    double measured = 0;
    double limit = 0; // the most the guide accepts
    bool within = false;
};

std::vector<AlarmGuideCheck> checkAlarmGuides(const AlarmFigures& figures);
// Days the guides want the figures taken over.
constexpr int alarmGuideDays = 30;
