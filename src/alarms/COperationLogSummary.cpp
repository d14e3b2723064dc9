/*
 * Summarises an operation log table into OperationLogFigures in one read-only pass. run opens its
 * own connection, finds the time, user and operation columns, and decides how times are stored. It
 * then builds a SELECT that is read in rowid chunks when the table has a rowid. Per-row counts go
 * into local maps keyed by raw bytes. After the connection closes, those maps are sorted into the
 * figure lists.
 */
#include "alarms/COperationLogSummary.h"

#include "alarms/ByteText.h"
#include "alarms/TableShape.h"
#include "store/CDataOperator.h"

#include <algorithm>
#include <limits>

namespace {

// One user's total actions and their count for each operation.
struct UserState {
    qint64 actions = 0;
    ByName<qint64> operations;
};

// Positions in the SELECT built by run. The rowid slot holds NULL when the table has no rowid
// name.
enum Column { TimeColumn, UserColumn, OperationColumn, RowidColumn };

// More actions first, ties by the name's bytes (as SQLite orders text).
template <typename Item>
void sortByActions(std::vector<std::pair<const std::string*, Item>>& items, qint64 (*actions)(const Item&))
{
    std::sort(items.begin(), items.end(), [actions](const auto& a, const auto& b) {
        return actions(a.second) != actions(b.second) ? actions(a.second) > actions(b.second) : *a.first < *b.first;
    });
}

// A case-insensitive name match wins. Otherwise the fallback index is used if the table has that
// many columns, else -1. For example, with columns {id, time, who}, "Operation" with fallback 3
// gives -1.
int columnNamed(const QStringList& columns, const char* name, int fallback)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return fallback < columns.size() ? fallback : -1;
}

} // namespace

COperationLogSummary::COperationLogSummary(OperationLogSource source, ClockRange range)
    : source(std::move(source)), range(range)
{
}

Result COperationLogSummary::run(const std::function<bool(qint64)>& progress)
{
    // Cleared first, so a failed or cancelled run leaves no figures from an earlier run.
    result = OperationLogFigures();
    if (connection.cancelled())
        return Result::cancel();
    Result opened = connection.open(source.path);
    if (!opened)
        return opened;
    sqlite3* db = connection.handle();
    TableShape shape;
    int rc = shape.read(db, source.table, source.rowid.isEmpty() ? QStringList() : QStringList{source.rowid});
    if (rc != SQLITE_OK)
        return connection.failure(rc);
    const int user = columnNamed(shape.columns, "UserName", 2);
    const int operation = columnNamed(shape.columns, "Operation", 3);
    if (user < 0 || operation < 0)
        return Result::failure(ResultCode::BadInput, source.path,
                               QStringLiteral("its table %1 has no user and operation columns").arg(source.table));
    // The time is always column 1. When the source does not say milliseconds, the first value
    // decides; with no value, times are read as text.
    bool milliseconds = source.millisecondTimes;
    if (!milliseconds) {
        std::optional<QString> sample;
        rc = TableShape::firstValue(db, source.table, shape.columns[1], sample);
        if (rc != SQLITE_OK)
            return connection.failure(rc);
        milliseconds = sample && CDataOperator::isMillisecondSample(*sample);
    }

    // Without a rowid the whole table is one statement. Each row callback then returns 0, which
    // readTable only uses when chunked.
    const bool chunked = !shape.rowid.isEmpty();
    QString sql = QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                      .arg(quoteIdentifier(shape.columns[1]), quoteIdentifier(shape.columns[user]),
                           quoteIdentifier(shape.columns[operation]),
                           chunked ? shape.rowid : QStringLiteral("NULL"), quoteIdentifier(source.table));
    if (chunked)
        sql += QStringLiteral(" WHERE %1 >= ?1 ORDER BY %1 LIMIT ?2").arg(shape.rowid);
    PassStatement statement(db, sql);
    if (!statement.prepared())
        return connection.failure(statement.prepareCode());

    RecordClock clock(milliseconds);
    ByName<UserState> users;
    ByName<qint64> operations;
    OperationLogFigures& f = result;
    // Extremes, so the first counted time sets both. They stay this way only when total is 0, and
    // run then returns a failure.
    f.firstTime = std::numeric_limits<qint64>::max();
    f.lastTime = std::numeric_limits<qint64>::min();
    const Result read = readTable(
        connection, statement, chunked,
        [&](sqlite3_stmt* row) {
            const qint64 rowid = sqlite3_column_int64(row, RowidColumn);
            qint64 time = 0;
            switch (clock.read(row, TimeColumn, time)) {
            case RecordClock::Empty: ++f.timeEmpty; return rowid;
            case RecordClock::Damaged: ++f.timeDamaged; return rowid;
            case RecordClock::Time: break;
            }
            if (!range.contains(time)) {
                ++f.outsideRange;
                return rowid;
            }
            ++f.total;
            f.firstTime = std::min(f.firstTime, time);
            f.lastTime = std::max(f.lastTime, time);
            // The double modulo keeps times before 1970 in 0..86399. For example, -3600 % 86400 is
            // -3600; adding 86400 and taking % 86400 gives 82800, which is hour 23.
            const qint64 inDay = ((time % 86400) + 86400) % 86400;
            ++f.perHour[size_t(inDay / 3600)];
            UserState& who = entryOf(users, columnBytes(row, UserColumn));
            ++who.actions;
            const std::string_view what = columnBytes(row, OperationColumn);
            ++entryOf(who.operations, what);
            ++entryOf(operations, what);
            return rowid;
        },
        [] { return SQLITE_OK; }, progress);
    // Closed whether or not the read succeeded, before its result is checked.
    connection.close();
    if (!read)
        return read;
    // NoneInRange when some readable times were only outside the range; NoRecords when no time
    // could be read at all.
    if (f.total == 0) {
        if (f.outsideRange > 0)
            return Result::failure(ResultCode::NoneInRange, source.path, QStringLiteral("no action lies in the range"));
        return Result::failure(ResultCode::NoRecords, source.path, QStringLiteral("no action has a readable time"));
    }

    f.userColumn = shape.columns[user];
    f.operationColumn = shape.columns[operation];
    // Pointers into the local maps avoid copying names before sorting. Names become text only in
    // bytesText.
    std::vector<std::pair<const std::string*, const UserState*>> byUser;
    for (const auto& [name, state] : users)
        byUser.emplace_back(&name, &state);
    sortByActions<const UserState*>(byUser, [](const UserState* const& s) { return s->actions; });
    // Each user's operations are appended right after that user in ranked order. As a result,
    // userOperations is grouped by user, most active first.
    for (const auto& [name, state] : byUser) {
        f.users.push_back({bytesText(*name), state->actions});
        std::vector<std::pair<const std::string*, qint64>> done;
        for (const auto& [what, actions] : state->operations)
            done.emplace_back(&what, actions);
        sortByActions<qint64>(done, [](const qint64& n) { return n; });
        for (const auto& [what, actions] : done)
            f.userOperations.push_back({bytesText(*name), bytesText(*what), actions});
    }
    std::vector<std::pair<const std::string*, qint64>> byOperation;
    for (const auto& [name, actions] : operations)
        byOperation.emplace_back(&name, actions);
    sortByActions<qint64>(byOperation, [](const qint64& n) { return n; });
    for (const auto& [name, actions] : byOperation)
        f.operations.push_back({bytesText(*name), actions});
    return Result::success();
}
