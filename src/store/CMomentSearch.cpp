#include "store/CMomentSearch.h"

#include "store/CDataOperator.h"

#include <limits>

namespace {

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
};

void bindText(sqlite3_stmt* statement, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

CMomentSearch::Source CMomentSearch::Source::of(const CDataOperator& store)
{
    Source source;
    const int time = store.shownTimeColumn();
    if (!store.opened || store.rowidAlias().isEmpty() || time < 1 || time >= store.page.columns.size())
        return source;
    source.path = store.filePath;
    source.table = store.tableName;
    source.rowid = store.rowidAlias();
    source.timeColumn = store.page.columns[time];
    source.millisecondTimes = store.numericTime;
    return source;
}

CMomentSearch::CMomentSearch(Source source) : source(std::move(source))
{
}

void CMomentSearch::cancel()
{
    stopRequested = true;
    const std::lock_guard<std::mutex> lock(connectionMutex);
    if (connection)
        sqlite3_interrupt(connection);
}

QString CMomentSearch::boundFor(const QString& moment, bool millisecondTimes)
{
    if (!millisecondTimes)
        return moment;
    const QString seconds = CDataOperator::timeTextToMs(moment);
    if (seconds.isEmpty())
        return seconds;
    // The store's conversion keeps whole seconds; the milliseconds after
    // the dot count too, or a follower would land one record early.
    qint64 ms = seconds.toLongLong();
    const qsizetype dot = moment.indexOf(u'.');
    if (dot > 0) {
        QString fraction = moment.mid(dot + 1, 3);
        while (fraction.size() < 3)
            fraction += u'0';
        ms += fraction.toLongLong();
    }
    return QString::number(ms);
}

CMomentSearch::Result CMomentSearch::run(const QString& moment, bool timesOrdered)
{
    error.clear();
    probeCount = 0;
    if (!source.usable())
        return SearchError;
    const QString bound = boundFor(moment, source.millisecondTimes);
    if (bound.isEmpty())
        return OutsideSpan;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(source.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return SearchError;
    }
    sqlite3_busy_timeout(db, CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS);
    {
        const std::lock_guard<std::mutex> lock(connectionMutex);
        connection = db;
    }
    Result result = stopRequested ? Cancelled : timesOrdered ? bisect(db, bound) : scan(db, bound);
    if (result == SearchError && (stopRequested || sqlite3_errcode(db) == SQLITE_INTERRUPT))
        result = Cancelled;
    if (result == SearchError && error.isEmpty())
        error = QString::fromUtf8(sqlite3_errmsg(db));
    {
        const std::lock_guard<std::mutex> lock(connectionMutex);
        connection = nullptr;
    }
    sqlite3_close(db);
    return result;
}

CMomentSearch::Result CMomentSearch::bisect(sqlite3* db, const QString& bound)
{
    const QString table = quoteIdentifier(source.table);
    const QString time = quoteIdentifier(source.timeColumn);
    // The first record at or after rowid ?1, and whether its time lies
    // after the moment - SQLite's own comparison, as a query by time makes.
    Statement probe(db, QStringLiteral("SELECT %1, %2 > ?2 FROM %3 WHERE %1 >= ?1 ORDER BY %1 LIMIT 1")
                            .arg(source.rowid, time, table));
    Statement before(db, QStringLiteral("SELECT max(%1) FROM %2 WHERE %1 < ?1").arg(source.rowid, table));
    Statement last(db, QStringLiteral("SELECT %1, %2 >= ?1 FROM %3 ORDER BY %1 DESC LIMIT 1")
                           .arg(source.rowid, time, table));
    if (!probe.get() || !before.get() || !last.get())
        return SearchError;
    bindText(probe.get(), 2, bound);
    Statement bounds(db, QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(source.rowid, table));
    if (!bounds.get() || sqlite3_step(bounds.get()) != SQLITE_ROW)
        return SearchError;
    if (sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL)
        return OutsideSpan;
    qint64 low = sqlite3_column_int64(bounds.get(), 0);
    qint64 high = sqlite3_column_int64(bounds.get(), 1);
    // The first record whose time is after the moment: where the times
    // never decrease, those after it follow all the others. It lies in
    // [low, high] or is firstAfter.
    std::optional<qint64> firstAfter;
    while (low <= high) {
        const qint64 middle = low + (high - low) / 2;
        sqlite3_stmt* p = probe.get();
        sqlite3_reset(p);
        sqlite3_bind_int64(p, 1, middle);
        ++probeCount;
        const int rc = sqlite3_step(p);
        if (rc == SQLITE_DONE) { // deleted meanwhile from the end
            high = middle - 1;
            continue;
        }
        if (rc != SQLITE_ROW)
            return SearchError;
        const qint64 rowid = sqlite3_column_int64(p, 0);
        const bool after = sqlite3_column_int(p, 1) != 0;
        sqlite3_reset(p);
        if (after) {
            // No record lies in [middle, rowid).
            firstAfter = rowid;
            high = middle - 1;
        } else {
            if (rowid == high)
                break;
            low = rowid + 1;
        }
    }
    if (firstAfter) {
        sqlite3_stmt* b = before.get();
        sqlite3_bind_int64(b, 1, *firstAfter);
        const int rc = sqlite3_step(b);
        if (rc != SQLITE_ROW)
            return SearchError;
        if (sqlite3_column_type(b, 0) == SQLITE_NULL)
            return OutsideSpan; // the file begins after the moment
        foundRowid = sqlite3_column_int64(b, 0);
        return Found;
    }
    // Every time lies at or before the moment: the file spans it only when
    // its last record is at it.
    bindText(last.get(), 1, bound);
    const int rc = sqlite3_step(last.get());
    if (rc == SQLITE_DONE)
        return OutsideSpan;
    if (rc != SQLITE_ROW)
        return SearchError;
    if (sqlite3_column_int(last.get(), 1) == 0)
        return OutsideSpan;
    foundRowid = sqlite3_column_int64(last.get(), 0);
    return Found;
}

CMomentSearch::Result CMomentSearch::scan(sqlite3* db, const QString& bound)
{
    const QString table = quoteIdentifier(source.table);
    const QString time = quoteIdentifier(source.timeColumn);
    // The latest time at or before the moment (the last record of equals),
    // in one pass that keeps one record; and whether any lies at or after.
    Statement latest(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 <= ?1 ORDER BY %3 DESC, %1 DESC LIMIT 1")
                             .arg(source.rowid, table, time));
    Statement later(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 >= ?1 LIMIT 1").arg(table, time));
    if (!latest.get() || !later.get())
        return SearchError;
    bindText(later.get(), 1, bound);
    int rc = sqlite3_step(later.get());
    if (rc == SQLITE_DONE)
        return OutsideSpan;
    if (rc != SQLITE_ROW)
        return SearchError;
    bindText(latest.get(), 1, bound);
    rc = sqlite3_step(latest.get());
    if (rc == SQLITE_DONE)
        return OutsideSpan;
    if (rc != SQLITE_ROW)
        return SearchError;
    foundRowid = sqlite3_column_int64(latest.get(), 0);
    return Found;
}
