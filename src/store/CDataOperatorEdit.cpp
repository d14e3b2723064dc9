// Record editing and time-range extraction of CDataOperator, and keeping
// the page starts true across edits.
#include "store/CDataOperator.h"

#include "store/CChangeJournal.h"
#include "util/Log.h"
#include "util/NewFile.h"


#include <algorithm>
#include <ctime>
#include <limits>

namespace {

void debugError(const CppSQLite3Exception& e)
{
    vlog::debugOutput(e.message());
}

// Runs a bound statement with the result rules of execUpdate: the generic
// SQLITE_ERROR of a legacy step is thrown, any other failure (SQLITE_BUSY
// after the busy timeout) is returned as a non-zero code.
int runLikeExecUpdate(CppSQLite3DB& db, CppSQLite3Statement& statement)
{
    const int rc = sqlite3_step(statement.handle());
    if (rc == SQLITE_ERROR) {
        const QString text = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db.handle())));
        sqlite3_reset(statement.handle());
        throw CppSQLite3Exception(rc, text);
    }
    return sqlite3_reset(statement.handle());
}

} // namespace

QString CDataOperator::keyColumn() const
{
    return page.columns.isEmpty() ? QString() : page.columns.front();
}

// Whether the key column is the table's INTEGER PRIMARY KEY, so that
// "order by key desc limit 1" is a b-tree seek and the key is a number.
bool CDataOperator::keyIsRowid()
{
    if (keyRowidState >= 0)
        return keyRowidState == 1;
    keyRowidState = 0;
    if (!rowidPaging)
        return false;
    try {
        CppSQLite3Query info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(tableName)));
        int primaryKeys = 0;
        bool keyIsInteger = false;
        for (; !info.atEnd(); info.next()) {
            if (info.intOr(5, 0) > 0) {
                ++primaryKeys;
                keyIsInteger = info.textOr(1) == keyColumn()
                               && info.textOr(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
        }
        info.release();
        keyRowidState = (primaryKeys == 1 && keyIsInteger) ? 1 : 0;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
    }
    return keyRowidState == 1;
}

// ---- page starts across edits ------------------------------------------------------------

void CDataOperator::pageStartsAfterAdd(qint64 newRowid)
{
    if (!rowidPaging)
        return;
    if (newRowid > maxRowid || pagedRecords == 0) {
        // Appended behind every record: at most a new last page begins.
        if (pagedRecords % rowsPerPage == 0)
            pageStarts.push_back(newRowid);
        ++pagedRecords;
        maxRowid = newRowid;
        return;
    }
    findPageStarts(pagedRecords + 1);
}

void CDataOperator::pageStartsAfterDelete(const std::vector<qint64>& deletedRowids)
{
    if (!rowidPaging)
        return;
    if (deletedRowids.size() != 1) {
        findPageStarts(pagedRecords - qint64(deletedRowids.size()));
        return;
    }
    // Every page from the one holding the deleted record on now starts one
    // record later: one seek per later page instead of a scan of the table.
    const qint64 deleted = deletedRowids.front();
    CppSQLite3Statement following = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 > ? ORDER BY %1 LIMIT 1").arg(rowidName, quoteIdentifier(tableName)));
    size_t kept = pageStarts.size();
    for (size_t i = 0; i < pageStarts.size(); ++i) {
        if (pageStarts[i] < deleted)
            continue;
        following.bindInt64(1, pageStarts[i]);
        CppSQLite3Query next = following.executeQuery();
        const bool found = !next.atEnd();
        const qint64 start = found ? next.int64Or(0, 0) : 0;
        following.reset();
        if (!found) {
            kept = i;
            break;
        }
        pageStarts[i] = start;
    }
    pageStarts.resize(kept);
    --pagedRecords;
}

// ---- editing -----------------------------------------------------------------------------

namespace {

// A write transaction of one edit. IMMEDIATE takes the write lock at once,
// so what the edit reads (the old values the journal keeps, the largest
// key) cannot change under it before it writes; rolled back unless
// committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(CppSQLite3DB& db) : db(db) {}
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction() { rollBack(); }

    // False when the file stayed locked past the busy timeout, or refuses
    // writes.
    bool begin()
    {
        open = db.execUpdate(QStringLiteral("BEGIN IMMEDIATE")) == 0;
        return open;
    }
    bool commit()
    {
        if (db.execUpdate(QStringLiteral("COMMIT")) != 0)
            return false;
        open = false;
        return true;
    }
    void rollBack()
    {
        if (!open)
            return;
        open = false;
        try {
            db.execUpdate(QStringLiteral("ROLLBACK"));
        } catch (const CppSQLite3Exception& e) {
            debugError(e);
        }
    }

private:
    CppSQLite3DB& db;
    bool open = false;
};

// "a IS ? AND b IS ?": the record a journal entry names.
QString conditionOf(const std::vector<std::pair<QString, StoredValue>>& where)
{
    QStringList parts;
    for (const auto& entry : where)
        parts << quoteIdentifier(entry.first) + QStringLiteral(" IS ?");
    return parts.join(QStringLiteral(" AND "));
}

void bindCondition(CppSQLite3Statement& statement, const std::vector<std::pair<QString, StoredValue>>& where)
{
    for (size_t i = 0; i < where.size(); ++i)
        where[i].second.bind(statement.handle(), int(i) + 1);
}

// The text a page read gives for column i (CppSQLite3Query::textOr).
QString pageText(sqlite3_stmt* statement, int i)
{
    const void* t = sqlite3_column_text16(statement, i);
    if (!t)
        return QString();
    QString s(static_cast<const QChar*>(t), sqlite3_column_bytes16(statement, i) / 2);
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}

} // namespace

QString CDataOperator::recordCondition(const PageRecord& record) const
{
    // The key goes in as text, as the quoted literal always did: the
    // column's affinity makes it match INTEGER and TEXT keys alike.
    return record.rowid ? rowidName + QStringLiteral(" = ?") : quoteIdentifier(keyColumn()) + QStringLiteral(" = ?");
}

void CDataOperator::bindRecord(CppSQLite3Statement& statement, int n, const PageRecord& record) const
{
    if (record.rowid)
        statement.bindInt64(n, *record.rowid);
    else
        statement.bindText(n, QString::number(record.key));
}

std::vector<CDataOperator::StoredRecord> CDataOperator::readStored(const PageRecord& record, QStringList& columns)
{
    const bool withRowid = record.rowid.has_value();
    const QString select = withRowid ? rowidName + QStringLiteral(", *") : QStringLiteral("*");
    CppSQLite3Statement find = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(select, quoteIdentifier(tableName), recordCondition(record)));
    bindRecord(find, 1, record);
    sqlite3_stmt* statement = find.handle();
    const int first = withRowid ? 1 : 0;
    const int count = sqlite3_column_count(statement);
    columns.clear();
    for (int i = first; i < count; ++i)
        columns << QString::fromUtf8(sqlite3_column_name(statement, i));
    std::vector<StoredRecord> found;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        StoredRecord stored;
        if (withRowid)
            stored.rowid = sqlite3_column_int64(statement, 0);
        for (int i = first; i < count; ++i) {
            stored.values.push_back(StoredValue::fromColumn(statement, i));
            QString text = pageText(statement, i);
            if (numericTime && isTimeColumn(i - first))
                text = msToTimeText(text);
            stored.texts << text;
        }
        found.push_back(std::move(stored));
    }
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_reset(statement);
        throw CppSQLite3Exception(code, QString::fromUtf8(sqlite3_errmsg(db.handle())));
    }
    find.release();
    return found;
}

const QStringList& CDataOperator::identityColumns()
{
    if (identityKnown)
        return primaryKey;
    identityKnown = true;
    primaryKey.clear();
    aliasColumn.clear();
    CppSQLite3Query info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(tableName)));
    std::vector<std::pair<int, QString>> keyColumns;
    QString integerKey;
    for (; !info.atEnd(); info.next()) {
        const int position = info.intOr(5, 0);
        if (position <= 0)
            continue;
        keyColumns.emplace_back(position, info.textOr(1));
        if (info.textOr(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            integerKey = info.textOr(1);
    }
    info.release();
    std::sort(keyColumns.begin(), keyColumns.end());
    for (const auto& column : keyColumns)
        primaryKey << column.second;
    // A lone INTEGER PRIMARY KEY of a table with rowid is the rowid.
    if (rowidReadable && keyColumns.size() == 1 && !integerKey.isEmpty())
        aliasColumn = integerKey;
    if (primaryKey.isEmpty())
        primaryKey << keyColumn();
    return primaryKey;
}

const QString& CDataOperator::rowidAliasColumn()
{
    identityColumns();
    return aliasColumn;
}

std::vector<std::pair<QString, StoredValue>> CDataOperator::identityOf(const StoredRecord& stored,
                                                                       const QStringList& columns, bool& byRowid)
{
    byRowid = stored.rowid.has_value();
    if (byRowid)
        return {{rowidName, StoredValue::ofInteger(*stored.rowid)}};
    std::vector<std::pair<QString, StoredValue>> where;
    for (const QString& name : identityColumns()) {
        const qsizetype i = columns.indexOf(name);
        if (i >= 0)
            where.emplace_back(name, stored.values[size_t(i)]);
    }
    return where;
}

CDataOperator::EditResult CDataOperator::addRecord(QStringList& row)
{
    try {
        WriteTransaction transaction(db);
        if (!transaction.begin())
            return NotWritten;
        const QString table = quoteIdentifier(tableName);
        const QString key = quoteIdentifier(keyColumn());
        // Keys of extracted and imported files are TEXT: compared as text
        // '9' sorts after '10' and the new key would repeat an old one.
        const QString largest = keyIsRowid()
            ? QStringLiteral("SELECT %1 FROM %2 order by %1 desc limit 0,1").arg(key, table)
            : QStringLiteral("SELECT CAST(%1 AS INTEGER) FROM %2 order by 1 desc limit 0,1").arg(key, table);
        CppSQLite3Query q = db.query(largest);
        if (q.atEnd())
            return NoSuchRecord;
        const qint64 largestKey = q.int64Or(0, 0);
        q.release();
        // Past the largest key there is none: a new key would wrap round
        // to the smallest.
        if (largestKey == std::numeric_limits<qint64>::max())
            return NotWritten;
        const qint64 newKey = largestKey + 1;

        QStringList added{QString::number(newKey)};
        QString values = quoteLiteral(QString::number(newKey));

        QString timeText;
        QString storedTime;
        // An operation log's time column gets a 0 like any other.
        const bool writesTime = fileKind == SampleData || fileKind == AlarmData;
        if (writesTime) {
            timeText = recordTimeText(std::time(nullptr));
            storedTime = timeText;
            if (numericTime) {
                timeText += QStringLiteral(".000");
                storedTime = timeTextToMs(timeText);
            }
        }
        for (int d = 1; d < columnCount; ++d) {
            if (writesTime && isTimeColumn(d)) {
                added.append(timeText);
                values += u',' + quoteLiteral(storedTime);
            } else {
                values += QStringLiteral(",'0'");
                if (d != ullTimeIndex)
                    added.append(QStringLiteral("0"));
            }
        }
        const int result = db.execUpdate(QStringLiteral("INSERT INTO %1 VALUES(%2)").arg(table, values));
        if (result > 0)
            return NotWritten;
        const qint64 newRowid = db.lastInsertRowId();

        PageRecord record;
        record.key = newKey;
        if (rowidReadable)
            record.rowid = newRowid;
        record.cells = added.mid(1);
        if (changeRecorder) {
            QStringList columns;
            const std::vector<StoredRecord> stored = readStored(record, columns);
            if (stored.empty())
                return NotRecorded;
            RecordChange change;
            change.kind = RecordChange::Added;
            change.table = tableName;
            change.where = identityOf(stored.back(), columns, change.whereIsRowid);
            change.key = stored.back().values.front();
            change.columns = columns;
            change.after = stored.back().values;
            if (!changeRecorder->record({change}))
                return NotRecorded;
        }
        if (!transaction.commit()) {
            if (changeRecorder)
                changeRecorder->forget();
            return NotWritten;
        }

        const bool appendedLast = !rowidPaging || newRowid > maxRowid || pagedRecords == 0;
        pageStartsAfterAdd(newRowid);
        ++recordCount;
        row += added;

        // The record is the last of the table (the largest key, the largest
        // rowid): it joins the page held when that is now the last page.
        if (pageNumber > 0 && pageNumber == pageCount()) {
            if (appendedLast && int(page.records.size()) < rowsPerPage)
                page.records.push_back(std::move(record));
            else
                readPage(pageNumber);
        }
        return Edited;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
        return EditError;
    }
}

CDataOperator::EditResult CDataOperator::deleteRecord(int index)
{
    return deleteRecords({index});
}

CDataOperator::EditResult CDataOperator::deleteRecords(std::vector<int> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.empty() || indices.front() < 0 || size_t(indices.back()) >= page.records.size())
        return NoSuchRecord;
    // Records without a rowid are named by their key, which names every
    // record sharing it: one delete per key.
    std::vector<std::pair<int, PageRecord>> chosen;
    for (int index : indices) {
        const PageRecord& record = page.records[size_t(index)];
        const bool keyDone = !record.rowid && std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) {
            return !c.second.rowid && c.second.key == record.key;
        });
        if (!keyDone)
            chosen.emplace_back(index, record);
    }
    try {
        const QString table = quoteIdentifier(tableName);
        // One transaction: the user confirmed these records together, and
        // a delete that stopped halfway would leave some of them gone and
        // the page not saying which.
        WriteTransaction transaction(db);
        if (!transaction.begin())
            return NotWritten;
        std::vector<qint64> rowids;
        std::vector<RecordChange> changes;
        for (const auto& entry : chosen) {
            const PageRecord& record = entry.second;
            QStringList columns;
            const std::vector<StoredRecord> stored = readStored(record, columns);
            // A record deleted behind our back (another program): nothing
            // of the selection goes, as the page no longer says what the
            // user confirmed.
            if (stored.empty())
                return NoSuchRecord;
            for (const StoredRecord& gone : stored) {
                rowids.push_back(gone.rowid.value_or(0));
                RecordChange change;
                change.kind = RecordChange::Deleted;
                change.table = tableName;
                change.where = identityOf(gone, columns, change.whereIsRowid);
                change.key = gone.values.front();
                change.columns = columns;
                change.before = gone.values;
                changes.push_back(std::move(change));
            }
            CppSQLite3Statement remove =
                db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, recordCondition(record)));
            bindRecord(remove, 1, record);
            if (runLikeExecUpdate(db, remove) != 0)
                return NotWritten;
            remove.release();
        }
        if (changeRecorder && !changeRecorder->record(changes))
            return NotRecorded;
        if (!transaction.commit()) {
            if (changeRecorder)
                changeRecorder->forget();
            return NotWritten;
        }
        // Without a rowid the key is all that names a record, and every
        // record sharing it went with it.
        std::vector<bool> gone(page.records.size(), false);
        for (const auto& [index, record] : chosen) {
            if (record.rowid) {
                gone[size_t(index)] = true;
                continue;
            }
            for (size_t r = 0; r < page.records.size(); ++r)
                gone[r] = gone[r] || page.records[r].key == record.key;
        }
        size_t kept = 0;
        for (size_t r = 0; r < page.records.size(); ++r) {
            if (!gone[r])
                page.records[kept++] = std::move(page.records[r]);
        }
        page.records.resize(kept);
        recordCount -= int(rowids.size());
        pageStartsAfterDelete(rowids);
        return Edited;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
        return EditError;
    }
}

QString CDataOperator::storedText(int shownColumn, const QString& text) const
{
    if (!numericTime || !isShownTimeColumn(shownColumn))
        return text;
    // Milliseconds of the second, with the typed fraction put in.
    QString stored = timeTextToMs(text);
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0 && stored.size() >= 3) {
        const QString fraction = text.mid(dot + 1);
        const qsizetype at = stored.size() - 3;
        const qsizetype n = std::min<qsizetype>(fraction.size(), stored.size() - at);
        stored.replace(at, n, fraction.left(n));
    }
    return stored;
}

bool CDataOperator::holdsValue(const PageRecord& record, const QString& columnName, const QString& storedText)
{
    // IS compares with the column's affinity: '12' matches 12.0 in a REAL
    // column, as writing '12' there stores 12.0.
    CppSQLite3Statement look = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND %3 IS ?")
                                              .arg(quoteIdentifier(tableName), recordCondition(record),
                                                   quoteIdentifier(columnName)));
    bindRecord(look, 1, record);
    look.bindText(2, storedText);
    const bool holds = !look.executeQuery().atEnd();
    look.release();
    return holds;
}

CDataOperator::EditResult CDataOperator::updateCell(int index, const QString& columnName, const QString& newText)
{
    if (index < 0 || size_t(index) >= page.records.size())
        return NoSuchRecord;
    const PageRecord& record = page.records[size_t(index)];
    try {
        const QString table = quoteIdentifier(tableName);
        const QString where = recordCondition(record);
        const qsizetype c = page.columns.indexOf(columnName);
        WriteTransaction transaction(db);
        if (!transaction.begin())
            return NotWritten;
        QStringList columns;
        const std::vector<StoredRecord> before = readStored(record, columns);
        if (before.empty())
            return NoSuchRecord;
        // A column of the alarm side table, or one the table lost: SQLite
        // would say "no such column".
        const qsizetype column = columns.indexOf(columnName);
        if (column < 0 || c < 1 || c > record.cells.size())
            return EditError;
        // The edit was made on what the page shows; a record another
        // program or window has changed since would get a value chosen
        // against a value it no longer holds. The page holds a cell edited
        // here as it was typed ("12" where a read gives "12.0"), so where
        // the texts differ the value is compared as the column stores it.
        const QString shown = record.cells[c - 1];
        const bool unchanged = std::any_of(before.begin(), before.end(), [&](const StoredRecord& stored) {
            return stored.texts[column] == shown;
        });
        if (!unchanged && !holdsValue(record, columnName, storedText(int(c), shown)))
            return Changed;

        const QString stored = storedText(int(c), newText);

        CppSQLite3Statement update = db.prepare(
            QStringLiteral("UPDATE  %1 set %2 = ? where %3").arg(table, quoteIdentifier(columnName), where));
        update.bindText(1, stored);
        bindRecord(update, 2, record);
        if (runLikeExecUpdate(db, update) != 0)
            return NotWritten;
        update.release();

        if (changeRecorder) {
            std::vector<RecordChange> changes;
            for (const StoredRecord& old : before) {
                RecordChange change;
                change.kind = RecordChange::Updated;
                change.table = tableName;
                change.where = identityOf(old, columns, change.whereIsRowid);
                change.key = old.values.front();
                change.columns = QStringList{columnName};
                change.before = {old.values[size_t(column)]};
                // Read back as stored (the column's affinity decides the
                // type). Where the column names the record, the record is
                // found by its new value from now on.
                const bool movesRowid = change.whereIsRowid && columnName == rowidAliasColumn();
                QStringList selected{quoteIdentifier(columnName)};
                for (auto& [name, value] : change.where) {
                    if (!change.whereIsRowid && name == columnName)
                        value = StoredValue::ofText(stored);
                    selected << quoteIdentifier(name);
                }
                CppSQLite3Statement look = db.prepare(
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(selected.join(u','), table,
                             movesRowid ? rowidName + QStringLiteral(" = ?") : conditionOf(change.where)));
                if (movesRowid)
                    look.bindText(1, stored);
                else
                    bindCondition(look, change.where);
                sqlite3_stmt* statement = look.handle();
                if (sqlite3_step(statement) != SQLITE_ROW)
                    return NotRecorded;
                change.after = {StoredValue::fromColumn(statement, 0)};
                for (size_t i = 0; i < change.where.size(); ++i)
                    change.where[i].second = StoredValue::fromColumn(statement, int(i) + 1);
                look.release();
                changes.push_back(std::move(change));
            }
            if (!changeRecorder->record(changes))
                return NotRecorded;
        }
        if (!transaction.commit()) {
            if (changeRecorder)
                changeRecorder->forget();
            return NotWritten;
        }

        // Without a rowid every record of the key took the text.
        const qint64 key = record.key;
        const bool byRowid = record.rowid.has_value();
        for (size_t i = 0; i < page.records.size(); ++i) {
            PageRecord& r = page.records[i];
            const bool hit = byRowid ? int(i) == index : r.key == key;
            if (hit && c >= 1 && c <= r.cells.size())
                r.cells[c - 1] = newText;
        }
        return Edited;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
        return EditError;
    }
}

// ---- time-range extraction -------------------------------------------------------------

CDataOperator::ExtractResult CDataOperator::exportTimeRange(const QString& newPath, const QString& start,
                                                           const QString& end,
                                                           const std::function<bool(qint64)>& progress)
{
    errorCode = 0;
    errorText.clear();
    // The new file is written under a temporary name and renamed to newPath
    // only when it is complete: a run that is killed or fails leaves nothing
    // a user could open as a whole extraction.
    NewFile target;
    CppSQLite3DB out;
    try {
        const QString table = quoteIdentifier(tableName);
        const std::optional<bool> milliseconds = collectTimeInMilliseconds();
        if (!milliseconds)
            return TableEmpty;
        const QString lower = *milliseconds ? timeTextToMs(start) : start;
        const QString upper = *milliseconds ? timeTextToMs(end) : end;

        CppSQLite3Statement range = prepareTimeRange(lower, upper);
        CppSQLite3Query q = range.executeQuery();
        if (q.atEnd())
            return NoneInRange;

        if (!target.create(newPath)) {
            errorCode = SQLITE_CANTOPEN;
            errorText = target.error();
            return ExtractError;
        }
        out.open(target.tempPath());
        const int n = q.columnCount();
        QStringList definitions, names, marks;
        for (int i = 0; i < n; ++i) {
            const QString name = quoteIdentifier(q.columnName(i));
            definitions << name + QStringLiteral(" TEXT");
            names << name;
            marks << QStringLiteral("?");
        }
        out.execUpdate(QStringLiteral("create table %1(%2);").arg(table, definitions.join(u',')));
        CppSQLite3Statement insert = out.prepare(
            QStringLiteral("INSERT INTO %1 (%2)VALUES (%3)").arg(table, names.join(u','), marks.join(u',')));
        out.execUpdate(QStringLiteral("begin"));
        qint64 copied = 0;
        for (; !q.atEnd(); q.next()) {
            for (int i = 0; i < n; ++i)
                insert.bindText(i + 1, q.textOr(i, QString()));
            insert.execute();
            ++copied;
            if (progress && copied % 4096 == 0 && !progress(copied)) {
                insert.release();
                out.close();
                return ExtractCancelled;
            }
        }
        if (const int rc = out.execUpdate(QStringLiteral("commit")); rc != 0)
            throw CppSQLite3Exception(rc, QStringLiteral("commit failed: ") + QString::fromUtf8(sqlite3_errstr(rc)));
        q.release();
        insert.release();
        range.release();
        out.close();
        if (!target.commit(newPath)) {
            errorCode = SQLITE_CANTOPEN;
            errorText = target.error();
            return ExtractError;
        }
        if (progress)
            progress(copied);
        return Extracted;
    } catch (const CppSQLite3Exception& e) {
        noteError(e);
        try {
            out.close();
        } catch (const CppSQLite3Exception&) {
        }
        return ExtractError;
    }
}
