#include "store/CTimeSearch.h"

#include <limits>

CTimeSearch::CTimeSearch(CppSQLite3DB& db, const QString& table, const QString& rowid, const QString& timeColumn)
    : db(db), table(quoteIdentifier(table)), rowid(rowid), time(quoteIdentifier(timeColumn))
{
    // "not (t <= ?)" rather than "t > ?": the query tests "t between ? and
    // ?", which SQLite reads as t >= ? and t <= ?; the probes ask exactly
    // that, so a bound that SQLite converts for the comparison is converted
    // alike.
    const QString probe = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ? ORDER BY %1 LIMIT 1");
    statements[AtOrAfter] = db.prepare(probe.arg(rowid, time + QStringLiteral(" >= ?"), this->table));
    statements[After] = db.prepare(probe.arg(rowid, QStringLiteral("NOT (%1 <= ?)").arg(time), this->table));
}

std::optional<std::pair<qint64, bool>> CTimeSearch::probe(Test test, const QString& bound, qint64 from)
{
    ++probeCount;
    CppSQLite3Statement& statement = statements[test];
    statement.bindText(1, bound);
    statement.bindInt64(2, from);
    CppSQLite3Query found = statement.executeQuery();
    std::optional<std::pair<qint64, bool>> result;
    if (!found.atEnd())
        result = std::make_pair(qint64(found.int64Or(0, 0)), found.intOr(1, 0) != 0);
    statement.reset();
    return result;
}

std::optional<qint64> CTimeSearch::firstWhere(Test test, const QString& bound)
{
    const auto first = probe(test, bound, std::numeric_limits<qint64>::min());
    if (!first)
        return std::nullopt; // no record at all
    if (first->second)
        return first->first;
    CppSQLite3Query last = db.query(QStringLiteral("SELECT max(%1) FROM %2").arg(rowid, table));
    const qint64 lastRowid = last.int64Or(0, first->first);
    last.release();
    const auto end = probe(test, bound, lastRowid);
    if (!end || !end->second)
        return std::nullopt; // even the last record fails
    // The record that passes first lies after `below` (a record that
    // fails) and is the first record at or after `above`: both bounds
    // close in by half a range of rowids a probe, gaps or no gaps.
    qint64 below = first->first;
    qint64 above = end->first;
    qint64 found = end->first;
    while (quint64(above) - quint64(below) > 1) {
        const qint64 middle = qint64(quint64(below) + (quint64(above) - quint64(below)) / 2);
        const auto at = probe(test, bound, middle);
        if (!at)
            break; // the table lost its last records meanwhile
        if (at->second) {
            above = middle;
            found = at->first;
        } else {
            below = at->first;
        }
    }
    return found;
}
