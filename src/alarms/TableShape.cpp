#include "alarms/TableShape.h"

#include "alarms/PassConnection.h"
#include "store/CppSQLite3.h"

#include <functional>

namespace {

// A NULL column gives a null QString. column_text is called before column_bytes, so the byte count
// is of the UTF-8 text that was just fetched.
QString textAt(sqlite3_stmt* statement, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, i)) : QString();
}

// Calls `row` once per result row, and not at all for an empty result. A step error comes back as
// its own code.
int stepAll(sqlite3_stmt* statement, const std::function<void(sqlite3_stmt*)>& row)
{
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

int TableShape::read(sqlite3* db, const QString& table, const QStringList& candidates)
{
    const QString quoted = quoteIdentifier(table);
    {
        // Only prepared, never stepped: the column count and names are known once it compiles.
        PassStatement all(db, QStringLiteral("SELECT * FROM %1").arg(quoted));
        if (!all.prepared())
            return all.prepareCode();
        // Cleared only after the prepare succeeds, so a failure leaves the previous names in
        // place.
        columns.clear();
        for (int i = 0; i < sqlite3_column_count(all.get()); ++i)
            columns << QString::fromUtf8(sqlite3_column_name(all.get(), i));
    }

    rowid.clear();
    // The first candidate that passes wins. For example, with candidates rowid, _rowid_, oid and a
    // column named ROWID, the result is _rowid_ if that name compiles.
    for (const QString& candidate : candidates) {
        bool shadowed = false;
        for (const QString& column : columns)
            shadowed = shadowed || column.compare(candidate, Qt::CaseInsensitive) == 0;
        // A WITHOUT ROWID table fails to compile the select.
        if (!shadowed && PassStatement(db, QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(candidate, quoted)).prepared()) {
            rowid = candidate;
            break;
        }
    }

    // The first column is the rowid when it is the one INTEGER PRIMARY KEY
    // of a table that has a rowid; a WITHOUT ROWID table lists an index of
    // origin 'pk' for its key.
    int primaryKeys = 0;
    // Set on every key column, so it holds the last one's answer; it only counts when there is
    // exactly one key column.
    bool firstIsInteger = false;
    PassStatement info(db, QStringLiteral("SELECT cid, type, pk FROM pragma_table_info(%1)").arg(quoteLiteral(table)));
    if (!info.prepared())
        return info.prepareCode();
    int rc = stepAll(info.get(), [&](sqlite3_stmt* row) {
        // pk is 0 for a column outside the primary key and its position in the key otherwise.
        if (sqlite3_column_int(row, 2) > 0) {
            ++primaryKeys;
            // Only cid 0 with a declared type of exactly INTEGER, in any case, passes; a type such
            // as INT does not.
            firstIsInteger = sqlite3_column_int(row, 0) == 0
                             && textAt(row, 1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    });
    if (rc != SQLITE_OK)
        return rc;
    int keyIndexes = 0;
    PassStatement indexes(
        db, QStringLiteral("SELECT count(*) FROM pragma_index_list(%1) WHERE origin = 'pk'").arg(quoteLiteral(table)));
    if (!indexes.prepared())
        return indexes.prepareCode();
    // count(*) yields exactly one row.
    rc = stepAll(indexes.get(), [&](sqlite3_stmt* row) { keyIndexes = sqlite3_column_int(row, 0); });
    if (rc != SQLITE_OK)
        return rc;
    // For (id INTEGER PRIMARY KEY, v) in a rowid table this gives 1, true, 0 and "rowid", so true.
    // A WITHOUT ROWID table has a 'pk' index and no rowid name, so false.
    keyIsRowid = primaryKeys == 1 && firstIsInteger && keyIndexes == 0 && !rowid.isEmpty();
    return SQLITE_OK;
}

int TableShape::tableExists(sqlite3* db, const QString& table, bool& exists)
{
    // Only rows of type 'table' count, so a view of that name gives false.
    PassStatement count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = %1")
                                .arg(quoteLiteral(table)));
    if (!count.prepared())
        return count.prepareCode();
    // Set only after a successful prepare; on a prepare failure `exists` is left as the caller had
    // it.
    exists = false;
    return stepAll(count.get(), [&](sqlite3_stmt* row) { exists = sqlite3_column_int(row, 0) > 0; });
}

int TableShape::firstValue(sqlite3* db, const QString& table, const QString& column, std::optional<QString>& value)
{
    const QString quoted = quoteIdentifier(column);
    // With no ORDER BY, the value found is the first in SQLite's scan order.
    PassStatement first(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> '' LIMIT 1")
                                .arg(quoted, quoteIdentifier(table)));
    if (!first.prepared())
        return first.prepareCode();
    // Reset first, so an empty result leaves `value` empty.
    value.reset();
    return stepAll(first.get(), [&](sqlite3_stmt* row) { value = textAt(row, 0); });
}
