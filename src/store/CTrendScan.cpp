#include "store/CTrendScan.h"

#include "store/CDataOperator.h"
#include "util/NumberText.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr qint64 lowestRowid = std::numeric_limits<qint64>::min();
constexpr qint64 highestRowid = std::numeric_limits<qint64>::max();
// Records per chunk of the scan: long enough that the seek that starts a
// chunk costs nothing beside it, short enough (some 10 ms) that an edit in
// the window never waits long for the scan's read lock to go.
constexpr int chunkRecords = 16384;

// A cell as the curves draw it (leadingNumber of the page's text), read
// without making text of numbers.
double cellNumber(sqlite3_stmt* statement, int i)
{
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, i);
    case SQLITE_NULL:
        return 0.0;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        if (!text)
            return 0.0;
        return leadingNumber(std::string_view(text, size_t(sqlite3_column_bytes(statement, i))));
    }
    }
}

// The records of a rowid range, one at a time, with their numbers.
class RecordCursor
{
public:
    RecordCursor(sqlite3* db, const TrendSource& source) : db(db), values(size_t(source.valueColumns.size()))
    {
        QStringList columns{source.rowid, quoteIdentifier(source.keyColumn), quoteIdentifier(source.timeColumn)};
        for (const QString& column : source.valueColumns)
            columns << quoteIdentifier(column);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ?1 AND %3 <= ?2 ORDER BY %3 LIMIT ?3")
                                .arg(columns.join(u','), quoteIdentifier(source.table), source.rowid);
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
        record.time = &time;
        record.values = values.data();
    }
    ~RecordCursor() { sqlite3_finalize(statement); }
    RecordCursor(const RecordCursor&) = delete;
    RecordCursor& operator=(const RecordCursor&) = delete;

    bool prepared() const { return statement != nullptr; }
    // Starts the records with first <= rowid <= last, at most `limit`
    // of them (-1: all).
    void select(qint64 first, qint64 last, qint64 limit)
    {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, first);
        sqlite3_bind_int64(statement, 2, last);
        sqlite3_bind_int64(statement, 3, limit);
    }
    // SQLITE_ROW with `record` filled, SQLITE_DONE, or the failure.
    int next()
    {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW)
            return rc;
        record.rowid = sqlite3_column_int64(statement, 0);
        record.key = sqlite3_column_int64(statement, 1);
        time.take(statement, 2);
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = cellNumber(statement, int(c) + 3);
        return rc;
    }
    // Ends the read, and with it the read lock on the file.
    void finish() { sqlite3_reset(statement); }

    const CTrendScan::Record& current() const { return record; }
    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(db)); }

private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
    SqlTimeValue time;
    std::vector<double> values;
    CTrendScan::Record record;
};

// Gathers the records of one bucket.
class BucketBuilder
{
public:
    BucketBuilder(int columns, bool timesComparable)
        : lows(size_t(columns)), highs(size_t(columns)), comparable(timesComparable)
    {
    }

    bool open() const { return bucket.records > 0; }
    qint64 records() const { return bucket.records; }

    // Goes on with a bucket gathered before: the next record is checked
    // against its last time and widens its lows and highs.
    void resume(const CTrendBuckets::Bucket& kept, const double* keptLows, const double* keptHighs)
    {
        bucket = kept;
        previous = kept.lastTime;
        std::copy(keptLows, keptLows + lows.size(), lows.begin());
        std::copy(keptHighs, keptHighs + highs.size(), highs.begin());
        // A kept bucket whose times could not be compared says so already;
        // this connection must agree before the join counts as ordered.
        bucket.ordered = bucket.ordered && comparable;
    }

    void add(const CTrendScan::Record& record)
    {
        const size_t columns = lows.size();
        if (bucket.records == 0) {
            bucket.startRowid = record.rowid;
            bucket.firstKey = record.key;
            bucket.firstTime = *record.time;
            bucket.ordered = comparable && record.time->kind != SqlTimeValue::Null;
            std::copy(record.values, record.values + columns, lows.begin());
            std::copy(record.values, record.values + columns, highs.begin());
        } else {
            if (bucket.ordered
                && (record.time->kind == SqlTimeValue::Null || SqlTimeValue::compare(previous, *record.time) > 0))
                bucket.ordered = false;
            for (size_t c = 0; c < columns; ++c) {
                const double v = record.values[c];
                if (v < lows[c])
                    lows[c] = v;
                if (v > highs[c])
                    highs[c] = v;
            }
        }
        previous = *record.time;
        ++bucket.records;
    }

    // The bucket gathered so far; the builder starts a new one.
    CTrendBuckets::Bucket take()
    {
        CTrendBuckets::Bucket done = bucket;
        done.lastTime = previous;
        bucket = CTrendBuckets::Bucket();
        return done;
    }

    std::vector<double> lows;
    std::vector<double> highs;

private:
    CTrendBuckets::Bucket bucket;
    SqlTimeValue previous;
    bool comparable;
};

// Whether SQLite compares the file's time texts byte by byte, as
// SqlTimeValue does: the BINARY collation on a UTF-8 database. Where it does
// not, the scan claims no order, and the queries keep their scan.
bool timesCompareBytewise(sqlite3* db, const TrendSource& source)
{
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, nullptr, source.table.toUtf8().constData(),
                                      source.timeColumn.toUtf8().constData(), nullptr, &collation, nullptr,
                                      nullptr, nullptr)
        != SQLITE_OK)
        return false;
    if (!collation || std::string_view(collation) != "BINARY")
        return false;
    sqlite3_stmt* encoding = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &encoding, nullptr) == SQLITE_OK
        && sqlite3_step(encoding) == SQLITE_ROW)
        utf8 = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(encoding, 0))) == "UTF-8";
    sqlite3_finalize(encoding);
    return utf8;
}

} // namespace

TrendSource TrendSource::of(const CDataOperator& store)
{
    TrendSource source;
    const QStringList& columns = store.page.columns;
    if (!store.readsByRowid() || store.rowidAlias().isEmpty() || columns.size() < 2)
        return source;
    const int time = store.shownTimeColumn();
    source.path = store.filePath;
    source.table = store.tableName;
    source.rowid = store.rowidAlias();
    source.keyColumn = columns.front();
    source.timeColumn = columns[time];
    for (int c = 1; c < store.shownColumnCount(); ++c)
        if (c != time)
            source.valueColumns << columns[c];
    source.millisecondTimes = store.numericTime;
    return source;
}

CTrendScan::CTrendScan(TrendSource source) : source(std::move(source))
{
}

void CTrendScan::cancel()
{
    stopRequested = true;
    const std::lock_guard<std::mutex> lock(connectionMutex);
    if (connection)
        sqlite3_interrupt(connection);
}

CTrendScan::Result CTrendScan::open(sqlite3** db)
{
    error.clear();
    read = 0;
    last = LastRecord();
    *db = nullptr;
    // Read-only: the scan must never be the connection that changes, locks
    // for writing or leaves a journal on the user's file.
    if (sqlite3_open_v2(source.path.toUtf8().constData(), db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = *db ? QString::fromUtf8(sqlite3_errmsg(*db)) : QStringLiteral("out of memory");
        sqlite3_close(*db);
        *db = nullptr;
        return ScanError;
    }
    sqlite3_busy_timeout(*db, CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS);
    {
        const std::lock_guard<std::mutex> lock(connectionMutex);
        connection = *db;
    }
    return stopRequested ? finish(*db, Cancelled) : Scanned;
}

CTrendScan::Result CTrendScan::finish(sqlite3* db, Result outcome)
{
    {
        const std::lock_guard<std::mutex> lock(connectionMutex);
        connection = nullptr;
    }
    sqlite3_close(db);
    return outcome;
}

CTrendScan::Result CTrendScan::run(int wanted, qint64 expectedRecords, const std::function<void(qint64)>& progress)
{
    sqlite3* db = nullptr;
    if (const Result opened = open(&db); opened != Scanned)
        return opened;
    if (expectedRecords <= 0) {
        sqlite3_stmt* count = nullptr;
        const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(source.table));
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            expectedRecords = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    wanted = std::max(1, wanted);
    result.reset(source.valueColumns, std::max<qint64>(1, (expectedRecords + wanted - 1) / wanted),
                 source.millisecondTimes);
    return finish(db, readFrom(db, lowestRowid, false, progress));
}

CTrendScan::Result CTrendScan::runFrom(CTrendBuckets kept, qint64 afterRowid,
                                       const std::function<void(qint64)>& progress)
{
    sqlite3* db = nullptr;
    if (const Result opened = open(&db); opened != Scanned)
        return opened;
    result = std::move(kept);
    if (afterRowid == highestRowid) {
        result.recount();
        return finish(db, Scanned);
    }
    return finish(db, readFrom(db, afterRowid + 1, true, progress));
}

namespace {

// A value as the curves draw it, from an SQL function's argument (the
// same rules as cellNumber).
double valueNumber(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_NULL:
        return 0.0;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (!text)
            return 0.0;
        return leadingNumber(std::string_view(text, size_t(sqlite3_value_bytes(value))));
    }
    }
}

// A time from an SQL function's argument, as SqlTimeValue::take reads it
// from a row.
void takeTime(SqlTimeValue& time, sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        time.kind = SqlTimeValue::Integer;
        time.integer = sqlite3_value_int64(value);
        return;
    case SQLITE_FLOAT:
        time.kind = SqlTimeValue::Real;
        time.real = sqlite3_value_double(value);
        return;
    case SQLITE_TEXT: {
        time.kind = SqlTimeValue::Text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        time.bytes.assign(text ? text : "", size_t(sqlite3_value_bytes(value)));
        return;
    }
    case SQLITE_BLOB: {
        time.kind = SqlTimeValue::Blob;
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        time.bytes.assign(data ? data : "", data ? size_t(sqlite3_value_bytes(value)) : 0);
        return;
    }
    default:
        time.kind = SqlTimeValue::Null;
        return;
    }
}

// The pass's reading of records in rowid order. Every record goes to an
// SQL function that SQLite calls from within its scan; it answers "no"
// until a chunk of records is done, so the statement returns one row a
// chunk instead of one a record. Handing each record back through
// sqlite3_step and the column calls cost four times what the scan of the
// table itself costs.
struct ChunkReader {
    CTrendBuckets& result;
    BucketBuilder& builder;
    CTrendScan::LastRecord& last;
    std::vector<double> values;
    SqlTimeValue time;
    CTrendScan::Record record;
    qint64 inChunk = 0;

    void commit()
    {
        const CTrendBuckets::Bucket done = builder.take();
        CTrendBuckets::Bucket& added = result.append(done.startRowid);
        added = done;
        const int b = result.bucketCount() - 1;
        std::copy(builder.lows.begin(), builder.lows.end(), result.lowsOf(b));
        std::copy(builder.highs.begin(), builder.highs.end(), result.highsOf(b));
    }

    static void row(sqlite3_context* context, int count, sqlite3_value** arguments)
    {
        auto* reader = static_cast<ChunkReader*>(sqlite3_user_data(context));
        CTrendScan::Record& record = reader->record;
        record.rowid = sqlite3_value_int64(arguments[0]);
        record.key = sqlite3_value_int64(arguments[1]);
        takeTime(reader->time, arguments[2]);
        for (int c = 3; c < count; ++c)
            reader->values[size_t(c - 3)] = valueNumber(arguments[c]);
        if (reader->builder.records() == reader->result.bucketSize())
            reader->commit();
        reader->builder.add(record);
        CTrendScan::LastRecord& last = reader->last;
        last.found = true;
        last.rowid = record.rowid;
        last.key = record.key;
        last.time = reader->time;
        sqlite3_result_int(context, ++reader->inChunk >= chunkRecords ? 1 : 0);
    }
};

} // namespace

CTrendScan::Result CTrendScan::readFrom(sqlite3* db, qint64 from, bool resume,
                                        const std::function<void(qint64)>& progress)
{
    BucketBuilder builder(result.columnCount(), timesCompareBytewise(db, source));
    // The last kept bucket goes on where it stopped, unless it is full or
    // empty (a new one begins then, its start the next record's rowid).
    if (resume && !result.isEmpty()) {
        const int b = result.bucketCount() - 1;
        const CTrendBuckets::Bucket& kept = result.bucket(b);
        if (kept.records > 0 && kept.records < result.bucketSize()) {
            builder.resume(kept, result.lowsOf(b), result.highsOf(b));
            result.removeLast();
        }
    }
    ChunkReader reader{result, builder, last, std::vector<double>(size_t(result.columnCount())), {}, {}, 0};
    reader.record.time = &reader.time;
    reader.record.values = reader.values.data();

    QStringList arguments{source.rowid, quoteIdentifier(source.keyColumn), quoteIdentifier(source.timeColumn)};
    for (const QString& column : source.valueColumns)
        arguments << quoteIdentifier(column);
    if (sqlite3_create_function_v2(db, "vantrel_pass_record", int(arguments.size()), SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   &reader, &ChunkReader::row, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return ScanError;
    }
    // The rowid bound seeks the b-tree; the function is the only test left
    // for each record, called in rowid order.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ?1 AND vantrel_pass_record(%3) ORDER BY %1 LIMIT 1")
                            .arg(source.rowid, quoteIdentifier(source.table), arguments.join(u','));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return ScanError;
    }
    for (;;) {
        reader.inChunk = 0;
        sqlite3_bind_int64(statement, 1, from);
        const int rc = sqlite3_step(statement);
        bool lastRowid = false;
        if (rc == SQLITE_ROW) {
            const qint64 at = sqlite3_column_int64(statement, 0);
            lastRowid = at == highestRowid;
            if (!lastRowid)
                from = at + 1;
        }
        // Ends the read, and with it the read lock on the file.
        sqlite3_reset(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_finalize(statement);
            if (stopRequested || rc == SQLITE_INTERRUPT)
                return Cancelled;
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return ScanError;
        }
        read += reader.inChunk;
        if (progress)
            progress(read);
        if (stopRequested) {
            sqlite3_finalize(statement);
            return Cancelled;
        }
        if (rc == SQLITE_DONE || lastRowid)
            break;
    }
    sqlite3_finalize(statement);
    if (builder.open())
        reader.commit();
    result.recount();
    return Scanned;
}

bool CTrendScan::readRecords(sqlite3* db, const TrendSource& source, qint64 first, qint64 last,
                             const std::function<void(const Record&)>& visit)
{
    if (last < first)
        return true;
    RecordCursor cursor(db, source);
    if (!cursor.prepared())
        return false;
    cursor.select(first, last, -1);
    int rc = SQLITE_ROW;
    while ((rc = cursor.next()) == SQLITE_ROW)
        visit(cursor.current());
    cursor.finish();
    return rc == SQLITE_DONE;
}

bool CTrendScan::refresh(sqlite3* db, const TrendSource& source, CTrendBuckets& buckets, int b)
{
    if (b < 0 || b >= buckets.bucketCount())
        return false;
    const bool last = b + 1 == buckets.bucketCount();
    // The first bucket takes whatever lies below the second, the last
    // whatever lies from its start on: the ranges cover every rowid.
    const qint64 first = b == 0 ? lowestRowid : buckets.bucket(b).startRowid;
    const qint64 end = last ? highestRowid : buckets.bucket(b + 1).startRowid - 1;

    BucketBuilder builder(buckets.columnCount(), timesCompareBytewise(db, source));
    std::vector<CTrendBuckets::Bucket> pieces;
    std::vector<double> lows;
    std::vector<double> highs;
    const auto commit = [&] {
        pieces.push_back(builder.take());
        lows.insert(lows.end(), builder.lows.begin(), builder.lows.end());
        highs.insert(highs.end(), builder.highs.begin(), builder.highs.end());
    };
    const bool read = readRecords(db, source, first, end, [&](const Record& record) {
        // Only the last bucket grows by adds; one in the middle keeps what
        // its range holds, whatever the count.
        if (last && builder.records() == buckets.bucketSize())
            commit();
        builder.add(record);
    });
    if (!read)
        return false;
    if (builder.open() || pieces.empty())
        commit();
    // The range keeps its start, whichever record now comes first in it.
    pieces.front().startRowid = buckets.bucket(b).startRowid;
    if (pieces.front().records == 0) {
        pieces.front().ordered = true;
        std::fill(lows.begin(), lows.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(highs.begin(), highs.end(), std::numeric_limits<double>::quiet_NaN());
    }
    const size_t columns = size_t(buckets.columnCount());
    buckets.replace(b, pieces.front(), std::vector<double>(lows.begin(), lows.begin() + qsizetype(columns)),
                    std::vector<double>(highs.begin(), highs.begin() + qsizetype(columns)));
    if (pieces.size() > 1)
        buckets.insertAfter(b, std::vector<CTrendBuckets::Bucket>(pieces.begin() + 1, pieces.end()),
                            std::vector<double>(lows.begin() + qsizetype(columns), lows.end()),
                            std::vector<double>(highs.begin() + qsizetype(columns), highs.end()));
    buckets.recount();
    return true;
}
