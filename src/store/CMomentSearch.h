#pragma once
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

#include <sqlite3.h>

class CDataOperator;

// Where a file stands at a moment: its record nearest at or before it (the
// latest time not after the moment). Another file's window follows the
// moment chosen in the file in front with it: alarm files by their raise
// time, operation logs by their time, sample files by CollectTime - each
// file's first time column, the one the store names.
//
// Runs on a read-only connection of its own, so a worker thread can search
// a large file without the window waiting on it. Where the file's times are
// known to be ordered it bisects on the rowid (some 30 seeks); otherwise it
// reads the table once (the latest time at or before, and whether any time
// lies at or after the moment).
class CMomentSearch
{
public:
    struct Source {
        QString path;
        QString table;
        QString rowid;
        QString timeColumn;
        bool millisecondTimes = false;
        bool usable() const { return !rowid.isEmpty() && !timeColumn.isEmpty(); }
        // The store's open file; not usable when its table has no rowid to
        // name a record by.
        static Source of(const CDataOperator& store);
    };
    enum Result {
        Found = 0,
        // The file's times do not span the moment (all before it, or all
        // after it, or none at all): the window stays where it is.
        OutsideSpan = -1,
        SearchError = -2,
        Cancelled = -3,
    };

    explicit CMomentSearch(Source source);
    CMomentSearch(const CMomentSearch&) = delete;
    CMomentSearch& operator=(const CMomentSearch&) = delete;

    // `moment`: record time text ("YYYY-MM-DD hh:mm:ss[.mmm]", local).
    Result run(const QString& moment, bool timesOrdered);
    // From any thread.
    void cancel();
    qint64 rowid() const { return foundRowid; }
    const QString& errorText() const { return error; }
    // Probes the bisection made (one seek each).
    int probes() const { return probeCount; }

    // The moment as this file compares it: the text itself, or for a file
    // of millisecond times the milliseconds of that local time.
    static QString boundFor(const QString& moment, bool millisecondTimes);

private:
    Result bisect(sqlite3* db, const QString& bound);
    Result scan(sqlite3* db, const QString& bound);

    Source source;
    qint64 foundRowid = 0;
    int probeCount = 0;
    QString error;
    std::atomic<bool> stopRequested{false};
    std::mutex connectionMutex;
    sqlite3* connection = nullptr;
};
