#pragma once
#include "util/Result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>

#include <sqlite3.h>

class CDataOperator;

// A file as a pass over its shown table reads it, by the store's rules:
// the table, the name that reaches its rowid (empty where it has none, and
// records are then named by key alone), the storage of its times, and the
// records to expect, for progress (0: not counted). Alarm files add their
// side table.
struct PassSource {
    QString path;
    QString table;
    QString sideTable;
    QString rowid;
    bool millisecondTimes = false;
    qint64 expectedRecords = 0;

    // The store's open file.
    static PassSource of(const CDataOperator& store);
};

// The connection a pass over a whole file reads through: read-only, so
// the pass never writes, locks for writing or leaves a journal on the
// user's file, and of its own, so a worker thread can run the pass beside
// the window's connection. cancel() stops a running statement from any
// thread, a sort SQLite has begun included.
class PassConnection
{
public:
    PassConnection() = default;
    PassConnection(const PassConnection&) = delete;
    PassConnection& operator=(const PassConnection&) = delete;
    ~PassConnection();

    Result open(const QString& path);
    void close();
    sqlite3* handle() const { return db; }

    // From any thread, before or during the pass.
    void cancel();
    bool cancelled() const { return stopRequested; }

    // The pass ended with SQLite's code `rc`: Cancelled when it was
    // stopped, else the failure in words (locked, damaged, what SQLite says).
    Result failure(int rc) const;

private:
    QString path;
    sqlite3* db = nullptr;
    std::atomic<bool> stopRequested{false};
    mutable std::mutex handleMutex;
};

// One compiled statement, finalized when it goes.
class PassStatement
{
public:
    PassStatement(sqlite3* db, const QString& sql);
    PassStatement(const PassStatement&) = delete;
    PassStatement& operator=(const PassStatement&) = delete;
    ~PassStatement() { sqlite3_finalize(statement); }

    bool prepared() const { return statement != nullptr; }
    // The code of the failed compile (SQLITE_OK when it compiled).
    int prepareCode() const { return code; }
    sqlite3_stmt* get() const { return statement; }
    // Ends the statement's read, and with it its read lock on the file.
    void reset() { sqlite3_reset(statement); }

private:
    sqlite3_stmt* statement = nullptr;
    int code = SQLITE_OK;
};

// Records per chunk of readTable: long enough that the seek starting a
// chunk costs nothing beside it, short enough (some 10 ms) that an edit in
// the window never waits long for the pass's read lock to go.
constexpr int passChunkRecords = 16384;

// Steps `statement` through a table and calls `row` for each record; it
// returns the record's rowid. Where `chunked`, the statement takes the
// first rowid of a chunk as ?1 and the chunk's size as ?2; it is run chunk
// after chunk, and between two chunks no statement of the pass is active,
// so the pass holds no lock on the file.
// `endOfChunk` resets the pass's other statements and returns SQLITE_OK
// or their failure. `progress` (when set) is called with the records read
// now and then and stops the read when it returns false.
template <typename Row, typename EndOfChunk>
Result readTable(PassConnection& connection, PassStatement& statement, bool chunked, Row row,
                 EndOfChunk endOfChunk, const std::function<bool(qint64)>& progress)
{
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 read = 0;
    for (;;) {
        if (chunked) {
            statement.reset();
            sqlite3_bind_int64(statement.get(), 1, from);
            sqlite3_bind_int64(statement.get(), 2, passChunkRecords);
        }
        qint64 inChunk = 0;
        bool lastRowid = false;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            const qint64 rowid = row(statement.get());
            ++inChunk;
            if (chunked) {
                lastRowid = rowid == std::numeric_limits<qint64>::max();
                from = lastRowid ? rowid : rowid + 1;
            } else if (inChunk % passChunkRecords == 0 && progress && !progress(inChunk)) {
                // The next step ends with SQLITE_INTERRUPT.
                connection.cancel();
            }
        }
        statement.reset();
        const int others = endOfChunk();
        if (rc != SQLITE_DONE)
            return connection.failure(rc);
        if (others != SQLITE_OK)
            return connection.failure(others);
        read += inChunk;
        if (progress && !progress(read))
            connection.cancel();
        if (connection.cancelled())
            return Result::cancel();
        if (!chunked || inChunk < passChunkRecords || lastRowid)
            return Result::success();
    }
}
