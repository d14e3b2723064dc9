#pragma once
#include "alarms/PassConnection.h"
#include "alarms/RecordClock.h"

#include <limits>
#include <optional>
#include <vector>

// The acknowledge times of an alarm file's side table, in key order, for
// the alarm pass to join to its alarms by key. They are read a chunk at a
// time into a batch, the statement reset after each, so the side table's
// read holds no lock between two of its chunks, whatever the alarms' read
// does meanwhile; what waits in memory is one chunk.
//
// (Read on a thread of its own instead, the side table cost the pass more
// than it saved on the build machine: with both cores busy, every wait of
// one thread for the other took a turn of the scheduler.)
class SideTableReader
{
public:
    struct Row {
        qint64 key = 0;
        RecordClock::Cell cell = RecordClock::Empty;
        qint64 seconds = 0;
    };

    // `sql` selects the key and the acknowledge time in key order; where
    // `chunked`, it takes the first key of a chunk as ?1 and the chunk's
    // size as ?2 (the key is the side table's rowid).
    SideTableReader(PassConnection& connection, const QString& sql, bool chunked, bool milliseconds);

    // SQLITE_OK, or the code the statement failed to compile with.
    int prepareCode() const { return statement.prepareCode(); }
    // The row for `key` (of rows that repeat a key, the first), or nullptr
    // when the side table has none. Keys asked for never decrease.
    const Row* find(qint64 key);
    // How the read went: a failure (the rows found may have been missing
    // some), or success.
    Result finish();

private:
    bool fillBatch();

    PassConnection& connection;
    PassStatement statement;
    bool chunked;
    RecordClock clock;
    qint64 nextKey = std::numeric_limits<qint64>::min();
    bool tableRead = false;
    bool anyRow = false;
    qint64 previousKey = 0;
    Result outcome;

    std::vector<Row> batch;
    size_t position = 0;
};
