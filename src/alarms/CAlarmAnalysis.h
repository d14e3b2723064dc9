#pragma once
#include "alarms/AlarmFigures.h"
#include "alarms/PassConnection.h"
#include "alarms/RecordClock.h"
#include "util/Result.h"

#include <QString>

#include <functional>
#include <optional>

// The alarm file as the analysis reads it: the shown table, its columns by
// position (0 the key, 2 the raise time, 3 the alarm ID, 5 the recover
// time), and the side table whose column 1 holds the acknowledge time of
// the alarm with the key in its column 0.
using AlarmSource = PassSource;

// Computes AlarmFigures in one pass over an alarm file, on a read-only
// connection of its own, so a worker thread can run it while the window
// goes on. What it keeps grows with the alarm IDs and the 10-minute
// intervals that saw raises, not with the records: per ID its count, its
// first record, its last two raises (chattering), its longest active alarm
// (standing); per interval its count and first record; acknowledgement
// delays as counts per second of delay; never-recovered alarms of the last
// 24 hours as counts per second.
//
// The acknowledge times join the alarms by key in one ordered walk over
// both tables (SideTableReader). A panel's tables are keyed by their rowid: then both are read in chunks
// of keys, and between chunks the pass holds no lock on the file, so an
// edit in the window waits for one chunk at most. Other tables are read in
// key order that SQLite sorts once.
//
// Chattering needs each ID's raises in time order. A panel writes them so;
// where the pass finds an ID's raise earlier than the one before it, it
// reads the raises again, sorted by ID and time in SQLite.
class CAlarmAnalysis
{
public:
    explicit CAlarmAnalysis(AlarmSource source, ClockRange range = {});
    CAlarmAnalysis(const CAlarmAnalysis&) = delete;
    CAlarmAnalysis& operator=(const CAlarmAnalysis&) = delete;
    ~CAlarmAnalysis();

    // Ok; Cancelled; NoRecords when no alarm has a readable raise time;
    // NoneInRange when none lies in the range; BadInput when the shown
    // table is too narrow for alarm records; Locked, NotADatabase or
    // CannotRead when SQLite failed. `progress`, when given, is called with
    // the records read so far, every few thousand, and stops the pass
    // (Cancelled) when it returns false.
    Result run(const std::function<bool(qint64)>& progress = {});
    // From any thread: a running pass stops within a moment (Cancelled).
    void cancel() { connection.cancel(); }

    const AlarmFigures& figures() const { return result; }
    AlarmFigures takeFigures() { return std::move(result); }

private:
    struct Tables;
    class Tally;

    Result inspect(Tables& tables);
    Result readAlarms(const Tables& tables, Tally& tally, const std::function<bool(qint64)>& progress);
    Result readChatterInOrder(const Tables& tables, Tally& tally);

    AlarmSource source;
    ClockRange range;
    PassConnection connection;
    AlarmFigures result;
};
