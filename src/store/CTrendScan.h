#pragma once
#include "store/CTrendBuckets.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <mutex>

class CDataOperator;

// Buckets the overview lays a file out in: the window's strip, `trend` by
// default and the pass kept between runs, which serves them all.
constexpr int defaultTrendBuckets = 2000;

// What the overview reads of a file: the shown table, the name of its
// rowid, the key, the time and the value columns (those the curves draw).
struct TrendSource {
    QString path;
    QString table;
    QString rowid;
    QString keyColumn;
    QString timeColumn;
    QStringList valueColumns;
    bool millisecondTimes = false;

    // The store's file as the overview reads it. `table` is empty when the
    // file cannot be read by rowid (a table without one, or one SQLite
    // would read through an index): the overview's buckets are ranges of
    // rowids and the pages are too.
    static TrendSource of(const CDataOperator& store);
    bool usable() const { return !table.isEmpty(); }
};

// Computes the overview of a file (CTrendBuckets) in one pass over its
// shown table, on a read-only connection of its own, so it can run in a
// worker thread beside the window's connection. The pass goes in chunks of
// records: between two chunks the scan holds no lock on the file, so an
// edit made meanwhile waits at most for one chunk, not for the whole scan.
//
// Cells become numbers as the curves draw them: INTEGER and REAL as they
// are, text as the number it begins with ("12.5abc" 12.5, "abc" 0), NULL
// as 0 - so a bucket's range is what the page curves of its records span.
class CTrendScan
{
public:
    enum Result { Scanned = 0, Cancelled = -1, ScanError = -2 };

    explicit CTrendScan(TrendSource source);
    CTrendScan(const CTrendScan&) = delete;
    CTrendScan& operator=(const CTrendScan&) = delete;

    // Scans the whole table into buckets of ceil(expectedRecords / wanted)
    // records (expectedRecords <= 0: counted first). `progress`, when given,
    // is called with the records read so far after every chunk.
    Result run(int wanted, qint64 expectedRecords, const std::function<void(qint64)>& progress = {});
    // Goes on from `kept`, the buckets of an earlier pass over the same
    // records, with the records after rowid `afterRowid` (the last that
    // pass read): the last bucket fills up to the bucket size, further
    // buckets follow, and the order of the times is checked across the
    // join. Only the new records are read (recordsRead()).
    Result runFrom(CTrendBuckets kept, qint64 afterRowid, const std::function<void(qint64)>& progress = {});
    // From any thread: the running scan stops within a moment (Cancelled).
    void cancel();
    const CTrendBuckets& buckets() const { return result; }
    CTrendBuckets takeBuckets() { return std::move(result); }
    // Why the scan failed (SQLite's message).
    const QString& errorText() const { return error; }
    // Records the last run read.
    qint64 recordsRead() const { return read; }
    // The record with the highest rowid the last run read (rowid, key and
    // time); `found` false when the table held none.
    struct LastRecord {
        bool found = false;
        qint64 rowid = 0;
        qint64 key = 0;
        SqlTimeValue time;
    };
    const LastRecord& lastRecord() const { return last; }

    // Reads bucket b again on `db` (the window's connection, which sees its
    // own writes): after an edit, an add or a delete of a record in its
    // range. The last bucket grown past the bucket size by adds is cut into
    // buckets of that size. False when SQLite failed (the bucket is left).
    static bool refresh(sqlite3* db, const TrendSource& source, CTrendBuckets& buckets, int b);

    // One record as the overview reads it.
    struct Record {
        qint64 rowid = 0;
        qint64 key = 0;
        const SqlTimeValue* time = nullptr;
        const double* values = nullptr; // one per value column
    };
    // Calls `visit` for every record with first <= rowid <= last, in rowid
    // order. False when SQLite failed.
    static bool readRecords(sqlite3* db, const TrendSource& source, qint64 first, qint64 last,
                            const std::function<void(const Record&)>& visit);

private:
    // Opens the read-only connection the run reads on (ScanError when it
    // cannot).
    Result open(sqlite3** db);
    // Reads the records from rowid `from` on into `result`, going on with
    // its last bucket when `resume`.
    Result readFrom(sqlite3* db, qint64 from, bool resume, const std::function<void(qint64)>& progress);
    Result finish(sqlite3* db, Result outcome);

    TrendSource source;
    CTrendBuckets result;
    QString error;
    qint64 read = 0;
    LastRecord last;
    std::atomic<bool> stopRequested{false};
    std::mutex connectionMutex;
    sqlite3* connection = nullptr;
};
