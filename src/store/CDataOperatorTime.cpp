// Finding records by time in CDataOperator: the time-range query's records
// and the first record at or after a moment, by bisection on the rowid
// where the times are known to be ordered, by a pass over the table
// otherwise.
#include "store/CDataOperator.h"

#include "store/CTimeSearch.h"
#include "util/Log.h"

#include <algorithm>
#include <limits>

namespace {

const QString kCollectTime = QStringLiteral("CollectTime");

// SQLite calls the progress handler every this many virtual machine
// steps: a few thousand records, well under a millisecond.
constexpr int progressSteps = 100000;

int askToGoOn(void* keepGoing)
{
    return (*static_cast<const std::function<bool()>*>(keepGoing))() ? 0 : 1;
}

} // namespace

int CDataOperator::shownTimeColumn() const
{
    for (int c = 1; c < int(page.columns.size()); ++c)
        if (isShownTimeColumn(c))
            return c;
    return 1;
}

int CDataOperator::pageOfRowid(qint64 rowid) const
{
    if (!rowidPaging)
        return 0;
    const auto after = std::upper_bound(pageStarts.begin(), pageStarts.end(), rowid);
    return int(after - pageStarts.begin());
}

std::optional<bool> CDataOperator::collectTimeInMilliseconds()
{
    const QString table = quoteIdentifier(tableName);
    const QString collect = quoteIdentifier(kCollectTime);
    CppSQLite3Query first = db.query(QStringLiteral("select %1 from %2 limit 0,1").arg(collect, table));
    if (first.atEnd())
        return std::nullopt;
    QString sample = first.textOr(0);
    first.release();
    if (sample.isNull()) {
        // A NULL first time says nothing about the storage; the first
        // time that is there does.
        CppSQLite3Query any =
            db.query(QStringLiteral("select %1 from %2 where %1 is not null limit 0,1").arg(collect, table));
        sample = any.atEnd() ? QString() : any.textOr(0);
    }
    return !sample.isNull() && !sample.contains(u':');
}

CppSQLite3Statement CDataOperator::prepareTimeRange(const QString& lower, const QString& upper)
{
    const QString table = quoteIdentifier(tableName);
    const QString collect = quoteIdentifier(kCollectTime);
    if (!timesOrdered || !rowidPaging) {
        CppSQLite3Statement range =
            db.prepare(QStringLiteral("select * from %1 where %2 between ? and ?").arg(table, collect));
        range.bindText(1, lower);
        range.bindText(2, upper);
        return range;
    }
    // The records in the range stand together in rowid order: from the
    // first at or after the start to the last before the first after the
    // end. The time test stays in the query, which costs nothing on the
    // rowids it reads and keeps its answer the scan's, whatever the search.
    CTimeSearch search(db, tableName, rowidName, kCollectTime);
    const std::optional<qint64> first = search.firstAtOrAfter(lower);
    const std::optional<qint64> beyond = first ? search.firstAfter(upper) : std::nullopt;
    qint64 from = first.value_or(1);
    qint64 to = first ? (beyond ? *beyond - 1 : std::numeric_limits<qint64>::max()) : 0;
    CppSQLite3Statement range = db.prepare(
        QStringLiteral("select * from %1 where %2 >= ? and %2 <= ? and %3 between ? and ? order by %2")
            .arg(table, rowidName, collect));
    range.bindInt64(1, from);
    range.bindInt64(2, to);
    range.bindText(3, lower);
    range.bindText(4, upper);
    return range;
}

CDataOperator::SeekResult CDataOperator::findTime(const QString& timeText, qint64& rowid,
                                                  const std::function<bool()>& keepGoing)
{
    if (!rowidReadable)
        return SeekError;
    try {
        const std::optional<bool> milliseconds = collectTimeInMilliseconds();
        if (!milliseconds)
            return NoneAtOrAfter;
        const QString bound = *milliseconds ? timeTextToMs(timeText) : timeText;
        if (timesOrdered && rowidPaging) {
            CTimeSearch search(db, tableName, rowidName, kCollectTime);
            const std::optional<qint64> found = search.firstAtOrAfter(bound);
            if (!found)
                return NoneAtOrAfter;
            rowid = *found;
            return Found;
        }
        // Unordered times: the earliest time at or after the moment, which
        // on ordered times is the record the bisection finds.
        const QString collect = quoteIdentifier(kCollectTime);
        CppSQLite3Statement earliest =
            db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %3, %1 LIMIT 1")
                           .arg(rowidName, quoteIdentifier(tableName), collect));
        earliest.bindText(1, bound);
        if (keepGoing)
            sqlite3_progress_handler(db.handle(), progressSteps, askToGoOn,
                                     const_cast<std::function<bool()>*>(&keepGoing));
        SeekResult result = NoneAtOrAfter;
        try {
            CppSQLite3Query found = earliest.executeQuery();
            if (!found.atEnd()) {
                rowid = found.int64Or(0, 0);
                result = Found;
            }
            found.release();
        } catch (const CppSQLite3Exception& e) {
            sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
            if (e.code() == SQLITE_INTERRUPT)
                return SeekCancelled;
            throw;
        }
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        return result;
    } catch (const CppSQLite3Exception& e) {
        vlog::debugOutput(e.message());
        return SeekError;
    }
}
