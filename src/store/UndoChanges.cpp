/*
 * Takes back a journal's record changes inside one IMMEDIATE transaction, newest first, and
 * commits only when none of them conflicts. undoChanges walks the list in reverse and hands each
 * change to Undo, which checks that the record still holds what the change left before it puts the
 * old state back. Statement wraps each prepared statement and turns any SQLite error other than a
 * broken constraint into a thrown SqlFailure. A conflict adds the record's key to a list, and the
 * whole transaction is rolled back. A thrown failure is caught at the top, rolled back and mapped
 * to a ResultCode.
 */
#include "store/UndoChanges.h"

#include "store/CppSQLite3.h"

#include <map>

namespace {

// The exception thrown by every statement here. `code` is SQLite's result code; `text` is the
// connection's message, read at once, before a later call replaces it.
struct SqlFailure {
    int code;
    QString text;
};

SqlFailure failureOf(sqlite3* db, int code)
{
    return SqlFailure{code, QString::fromUtf8(sqlite3_errmsg(db))};
}

// One statement of the undo; a failure other than a broken constraint
// ends the whole undo.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql) : db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr);
        if (rc != SQLITE_OK)
            throw failureOf(db, rc);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement); }

    void bind(int n, const StoredValue& value) { value.bind(statement, n); }
    // True on a row, false when done.
    bool step()
    {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw failureOf(db, rc);
    }
    // Runs a change; false when it would break a constraint (a key or a
    // rowid another record holds).
    bool change()
    {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return true;
        // Only the low byte, the primary code, is compared, so extended codes such as
        // SQLITE_CONSTRAINT_PRIMARYKEY or SQLITE_CONSTRAINT_UNIQUE also give false rather than a
        // throw.
        if ((rc & 0xFF) == SQLITE_CONSTRAINT)
            return false;
        throw failureOf(db, rc);
    }
    int integer(int i) const { return sqlite3_column_int(statement, i); }

private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

void run(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw failureOf(db, rc);
}

// Builds the clause that names a record, with numbered parameters from firstParameter on. A
// two-column `where` with firstParameter 3 gives "a IS ?3 AND b IS ?4". IS, unlike =, also matches
// a NULL key part.
QString condition(const std::vector<std::pair<QString, StoredValue>>& where, int firstParameter)
{
    QStringList parts;
    for (size_t i = 0; i < where.size(); ++i)
        parts << QStringLiteral("%1 IS ?%2").arg(quoteIdentifier(where[i].first)).arg(firstParameter + int(i));
    return parts.join(QStringLiteral(" AND "));
}

// Must be called with the same firstParameter as condition, so that each ?n gets its `where`
// value.
void bindCondition(Statement& statement, const std::vector<std::pair<QString, StoredValue>>& where, int firstParameter)
{
    for (size_t i = 0; i < where.size(); ++i)
        statement.bind(firstParameter + int(i), where[i].second);
}

// "a IS ?1 AND b IS ?2 …": whether a record holds every value. IS compares
// with the column's affinity and takes NULL as a value.
QString holdsAll(const QStringList& columns)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 IS ?%2").arg(quoteIdentifier(columns[i])).arg(i + 1);
    return parts.join(QStringLiteral(" AND "));
}

// Undone: the old state is back. Passed: nothing of the change is left in the file to take back.
// Conflict: the record holds something other than what the change left.
enum class Outcome { Undone, Passed, Conflict };

class Undo
{
public:
    explicit Undo(sqlite3* db) : db(db) {}

    // The change is taken by value so that a remapped rowid can be written into this copy. If an
    // earlier undo put back the deleted rowid 7 as rowid 12, an older update of rowid 7 acts on
    // 12.
    Outcome apply(RecordChange change)
    {
        if (change.whereIsRowid) {
            const auto found = moved.find(change.where.front().second.integer);
            if (found != moved.end())
                change.where.front().second.integer = found->second;
        }
        switch (change.kind) {
        case RecordChange::Updated:
            return update(change);
        case RecordChange::Added:
            return add(change);
        case RecordChange::Deleted:
            return remove(change);
        }
        return Outcome::Conflict;
    }

private:
    QString table(const RecordChange& change) const { return quoteIdentifier(change.table); }

    Outcome update(const RecordChange& change)
    {
        const QString column = quoteIdentifier(change.columns.front());
        int holdsNew = 0;
        int holdsOld = 0;
        {
            // One query tests the column against both the new and the old value. ?1 and ?2 are
            // those values, so the `where` parameters start at 3.
            Statement look(db, QStringLiteral("SELECT %1 IS ?1, %1 IS ?2 FROM %2 WHERE %3")
                                   .arg(column, table(change), condition(change.where, 3)));
            look.bind(1, change.after.front());
            look.bind(2, change.before.front());
            bindCondition(look, change.where, 3);
            if (!look.step())
                return Outcome::Passed; // deleted since: nothing of the change is left
            holdsNew = look.integer(0);
            holdsOld = look.integer(1);
        }
        if (!holdsNew) {
            // Still the old value: the change never reached the file.
            return holdsOld ? Outcome::Passed : Outcome::Conflict;
        }
        // Here ?1 is the old value, so the `where` parameters start at 2.
        Statement put(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3").arg(table(change), column, condition(change.where, 2)));
        put.bind(1, change.before.front());
        bindCondition(put, change.where, 2);
        // A constraint hit, for example the old value clashing with a unique column, counts as a
        // conflict, not a failure.
        return put.change() ? Outcome::Undone : Outcome::Conflict;
    }

    // Whether the record named by `change.where` is there (`found`) and
    // holds every one of `values`.
    bool holds(const RecordChange& change, const std::vector<StoredValue>& values, bool& found)
    {
        // holdsAll takes ?1 to ?n for the values, so the `where` parameters start right after
        // them. With five columns they start at ?6.
        const int first = int(change.columns.size()) + 1;
        Statement look(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                               .arg(holdsAll(change.columns), table(change), condition(change.where, first)));
        for (size_t i = 0; i < values.size(); ++i)
            look.bind(int(i) + 1, values[i]);
        bindCondition(look, change.where, first);
        found = look.step();
        // The IS conjunction yields 1 only when every column matches. `values` must hold one entry
        // per column, in the same order.
        return found && look.integer(0) != 0;
    }

    Outcome add(const RecordChange& change)
    {
        bool found = false;
        const bool unchanged = holds(change, change.after, found);
        // The added record is already gone, so there is nothing to take back.
        if (!found)
            return Outcome::Passed;
        if (!unchanged)
            return Outcome::Conflict;
        Statement drop(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(change), condition(change.where, 1)));
        bindCondition(drop, change.where, 1);
        return drop.change() ? Outcome::Undone : Outcome::Conflict;
    }

    Outcome remove(const RecordChange& change)
    {
        bool found = false;
        const bool unchanged = holds(change, change.before, found);
        if (!found)
            return insert(change, change.whereIsRowid) ? Outcome::Undone : Outcome::Conflict;
        if (unchanged)
            return Outcome::Passed; // still there: the delete never reached the file
        // Another record holds the rowid now. The record comes back under a
        // new one, unless its key is that rowid.
        if (!change.whereIsRowid || !insert(change, false))
            return Outcome::Conflict;
        // Older changes name the record by its old rowid; apply redirects them through this entry
        // to the rowid SQLite just chose.
        moved[change.where.front().second.integer] = sqlite3_last_insert_rowid(db);
        return Outcome::Undone;
    }

    // Binds the rowid first when asked, then each value of `before` in the order of `columns`.
    // `before` must therefore hold one value per column.
    bool insert(const RecordChange& change, bool withRowid)
    {
        QStringList names;
        QStringList marks;
        if (withRowid) {
            names << quoteIdentifier(change.where.front().first);
            marks << QStringLiteral("?");
        }
        for (const QString& column : change.columns) {
            names << quoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        Statement put(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table(change), names.join(u','), marks.join(u',')));
        int n = 1;
        if (withRowid)
            put.bind(n++, change.where.front().second);
        for (const StoredValue& value : change.before)
            put.bind(n++, value);
        return put.change();
    }

    sqlite3* db;
    // Rowids of records that came back under a new one: older changes
    // name them by the old.
    std::map<qint64, qint64> moved;
};

// Maps by primary code only, so SQLITE_IOERR_WRITE, for example, becomes CannotWrite.
ResultCode codeOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ResultCode::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ResultCode::NotADatabase;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PERM:
        return ResultCode::CannotWrite;
    default:
        return ResultCode::Failed;
    }
}

} // namespace

// `conflicting` is cleared first, so after any return it holds only this call's keys. It is filled
// only when there is a conflict.
Result undoChanges(sqlite3* db, const QString& file, const std::vector<RecordChange>& changes, QStringList* conflicting)
{
    if (conflicting)
        conflicting->clear();
    if (changes.empty())
        return Result::success();
    bool began = false;
    try {
        // IMMEDIATE: the write lock from the start, so no other writer
        // changes a record between its check and its undo.
        run(db, "BEGIN IMMEDIATE");
        began = true;
        Undo undo(db);
        QStringList clashes;
        // Newest first, so each undo sees the record as undoing the later changes left it. For an
        // add followed by an update, the update is undone first; the add then finds its `after`
        // values and deletes the record.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            // The loop goes on after a conflict, so every clashing key is listed, not just the
            // first. Keys with the same display text are listed once.
            if (undo.apply(*change) != Outcome::Conflict)
                continue;
            const QString key = change->key.display();
            if (!clashes.contains(key))
                clashes << key;
        }
        if (!clashes.isEmpty()) {
            // Rolling back discards every undo already applied, so a conflict leaves the file as
            // it was.
            run(db, "ROLLBACK");
            if (conflicting)
                *conflicting = clashes;
            return Result::failure(ResultCode::Conflict, file,
                                   QStringLiteral("changed by another program or window since: record %1")
                                       .arg(clashes.join(QStringLiteral(", "))));
        }
        run(db, "COMMIT");
        return Result::success();
    } catch (const SqlFailure& failure) {
        // A failing statement may already have ended the transaction, so ROLLBACK runs only while
        // one is still open. Its own result is ignored; the original failure is what gets
        // reported.
        if (began && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        const QString plain = describeSqliteCode(failure.code);
        // The plain description is preferred; when it is empty, SQLite's message is used instead.
        return Result::failure(codeOf(failure.code), file, plain.isEmpty() ? failure.text : plain);
    }
}
