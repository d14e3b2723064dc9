// Record editing and time-range extraction of CDataOperator, and keeping
// the page starts true across edits.
#include "store/CDataOperator.h"

#include "util/Log.h"
#include "util/NewFile.h"


#include <algorithm>
#include <ctime>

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

CDataOperator::EditResult CDataOperator::addRecord(QStringList& row)
{
    try {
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
        const int newKey = q.intOr(0, 0) + 1;
        q.release();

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
        const bool appendedLast = !rowidPaging || newRowid > maxRowid || pagedRecords == 0;
        pageStartsAfterAdd(newRowid);
        ++recordCount;
        row += added;

        // The record is the last of the table (the largest key, the largest
        // rowid): it joins the page held when that is now the last page.
        if (pageNumber > 0 && pageNumber == pageCount()) {
            if (appendedLast && int(page.records.size()) < rowsPerPage) {
                PageRecord record;
                record.key = newKey;
                if (rowidReadable)
                    record.rowid = newRowid;
                record.cells = added.mid(1);
                page.records.push_back(std::move(record));
            } else {
                readPage(pageNumber);
            }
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
    bool began = false;
    const auto rollBack = [&] {
        if (!began)
            return;
        began = false;
        try {
            db.execUpdate(QStringLiteral("ROLLBACK"));
        } catch (const CppSQLite3Exception& e) {
            debugError(e);
        }
    };
    try {
        const QString table = quoteIdentifier(tableName);
        // One transaction: the user confirmed these records together, and
        // a delete that stopped halfway would leave some of them gone and
        // the page not saying which.
        if (db.execUpdate(QStringLiteral("BEGIN")) != 0)
            return NotWritten;
        began = true;
        std::vector<qint64> rowids;
        for (const auto& entry : chosen) {
            const PageRecord& record = entry.second;
            const QString where = recordCondition(record);
            CppSQLite3Statement find = db.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(rowidPaging ? rowidName : QStringLiteral("1"), table, where));
            bindRecord(find, 1, record);
            qsizetype found = 0;
            for (CppSQLite3Query q = find.executeQuery(); !q.atEnd(); q.next(), ++found)
                rowids.push_back(q.int64Or(0, 0));
            find.release();
            // A record deleted behind our back (another program): nothing
            // of the selection goes, as the page no longer says what the
            // user confirmed.
            if (found == 0) {
                rollBack();
                return NoSuchRecord;
            }
            CppSQLite3Statement remove = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where));
            bindRecord(remove, 1, record);
            if (runLikeExecUpdate(db, remove) != 0) {
                remove.release();
                rollBack();
                return NotWritten;
            }
            remove.release();
        }
        if (db.execUpdate(QStringLiteral("COMMIT")) != 0) {
            rollBack();
            return NotWritten;
        }
        began = false;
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
        rollBack();
        return EditError;
    }
}

CDataOperator::EditResult CDataOperator::updateCell(int index, const QString& columnName, const QString& newText)
{
    if (index < 0 || size_t(index) >= page.records.size())
        return NoSuchRecord;
    const PageRecord& record = page.records[size_t(index)];
    try {
        const QString table = quoteIdentifier(tableName);
        const QString where = recordCondition(record);
        CppSQLite3Statement find = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where));
        bindRecord(find, 1, record);
        const bool exists = !find.executeQuery().atEnd();
        find.release();
        if (!exists)
            return NoSuchRecord;

        const qsizetype c = page.columns.indexOf(columnName);
        QString stored = newText;
        if (numericTime && isShownTimeColumn(int(c))) {
            stored = timeTextToMs(newText);
            const qsizetype dot = newText.indexOf(u'.');
            if (dot >= 0 && stored.size() >= 3) {
                const QString fraction = newText.mid(dot + 1);
                const qsizetype at = stored.size() - 3;
                const qsizetype n = std::min<qsizetype>(fraction.size(), stored.size() - at);
                stored.replace(at, n, fraction.left(n));
            }
        }

        CppSQLite3Statement update = db.prepare(
            QStringLiteral("UPDATE  %1 set %2 = ? where %3").arg(table, quoteIdentifier(columnName), where));
        update.bindText(1, stored);
        bindRecord(update, 2, record);
        if (runLikeExecUpdate(db, update) != 0)
            return NotWritten;
        update.release();

        // Without a rowid every record of the key took the text.
        const int key = record.key;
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
        const QString collect = quoteIdentifier(QStringLiteral("CollectTime"));
        CppSQLite3Query first = db.query(QStringLiteral("select %1 from %2 limit 0,1").arg(collect, table));
        if (first.atEnd())
            return TableEmpty;
        QString sample = first.textOr(0);
        first.release();
        if (sample.isNull()) {
            // A NULL first time says nothing about the storage; the first
            // time that is there does.
            CppSQLite3Query any = db.query(
                QStringLiteral("select %1 from %2 where %1 is not null limit 0,1").arg(collect, table));
            sample = any.atEnd() ? QString() : any.textOr(0);
        }
        QString lower = start;
        QString upper = end;
        if (!sample.isNull() && !sample.contains(u':')) {
            lower = timeTextToMs(start);
            upper = timeTextToMs(end);
        }

        CppSQLite3Statement range = db.prepare(
            QStringLiteral("select * from %1 where %2 between ? and ?").arg(table, collect));
        range.bindText(1, lower);
        range.bindText(2, upper);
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
