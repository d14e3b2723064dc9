#include "store/CDataOperator.h"

#include "store/CKeptPass.h"

#include "util/Log.h"
#include "util/PathUtil.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ctime>

namespace {

const QString kCollectTime = QStringLiteral("CollectTime");
const QString kUllTime = QStringLiteral("ullTime");

// The records of the table as the pass kept of the file counted them, when
// one holds for the file as it stands (brought up to date when the file
// only grew); none otherwise.
std::optional<qint64> keptRecordCount(const QString& path, const QString& table, const QString& rowid,
                                      const QStringList& columns, int timeColumn, bool millisecondTimes)
{
    if (rowid.isEmpty() || columns.size() < 2 || timeColumn <= 0 || timeColumn >= columns.size())
        return std::nullopt;
    TrendSource source;
    source.path = path;
    source.table = table;
    source.rowid = rowid;
    source.keyColumn = columns.front();
    source.timeColumn = columns[timeColumn];
    source.millisecondTimes = millisecondTimes;
    CKeptPass kept(source, defaultTrendBuckets);
    if (kept.restore({}) == CKeptPass::Restored::None)
        return std::nullopt;
    return kept.buckets().recordCount();
}

// _wtoi64: optional blanks and sign, then leading decimal digits.
qint64 leadingInt64(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        v = v * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -v : v;
}

void debugError(const CppSQLite3Exception& e)
{
    vlog::debugOutput(e.message());
}

} // namespace

CDataOperator::CDataOperator() = default;

CDataOperator::~CDataOperator()
{
    try {
        db.close();
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
    }
}

// Taking an empty or non-numeric value for milliseconds would turn every
// real time text of the file into 1970.
bool CDataOperator::isMillisecondSample(const QString& sample)
{
    if (sample.isEmpty() || sample.contains(u':'))
        return false;
    const QChar c = sample.front();
    return c.isDigit() || ((c == u'-' || c == u'+') && sample.size() > 1 && sample[1].isDigit());
}

int CDataOperator::setRowsPerPage(int n)
{
    rowsPerPage = n;
    return 0;
}

int CDataOperator::pageCount() const
{
    if (recordCount <= 0 || rowsPerPage <= 0)
        return 0;
    // Not (count + size - 1) / size: that passes INT_MAX for a page size
    // near it and came out negative.
    return recordCount / rowsPerPage + (recordCount % rowsPerPage != 0 ? 1 : 0);
}

bool CDataOperator::isTimeColumn(int i) const
{
    switch (fileKind) {
    case SampleData: return i >= 0 && i == collectTimeIndex;
    case AlarmData: return i == 2 || i == 5;
    case OperationLog: return i == 1;
    default: return false;
    }
}

bool CDataOperator::isShownTimeColumn(int shown) const
{
    if (shown < 0)
        return false;
    const int mainColumns = shownColumnCount();
    if (shown >= mainColumns) {
        // The alarm side table's first column after its key is the
        // confirmation time, which the page read turns into time text.
        return fileKind == AlarmData && shown == mainColumns;
    }
    const bool afterUllTime = ullTimeIndex > 0 && shown >= ullTimeIndex;
    return isTimeColumn(afterUllTime ? shown + 1 : shown);
}

int CDataOperator::timeSampleColumn() const
{
    switch (fileKind) {
    case SampleData: return collectTimeIndex;
    case AlarmData: return 2;
    case OperationLog: return 1;
    default: return -1;
    }
}

// ---- open -------------------------------------------------------------------------

void CDataOperator::openConnection(const QString& path)
{
    if (readOnly)
        db.openReadOnly(path);
    else
        db.open(path);
}

void CDataOperator::noteError(const CppSQLite3Exception& e)
{
    debugError(e);
    errorCode = e.code();
    errorText = e.message();
}

CDataOperator::OpenResult CDataOperator::openDataFile(const QString& path, DataFileKind& kind)
{
    if (!pathExists(path))
        return NothingAtPath;
    if (path == filePath && opened)
        return Opened;
    filePath = path;
    errorCode = 0;
    errorText.clear();
    const int result = discoverTables();
    opened = result == 0;
    if (result < 0)
        return NotReadable;
    kind = fileKind;
    return Opened;
}

int CDataOperator::discoverTables()
{
    if (filePath.isEmpty())
        return -1;
    judgeAlarmData(filePath);
    // A file another program holds locked has already cost one busy
    // timeout; a second wait would only double the time before the user
    // hears why.
    if ((errorCode & 0xFF) == SQLITE_BUSY || (errorCode & 0xFF) == SQLITE_LOCKED)
        return -5;
    try {
        db.close();
        openConnection(filePath);
        if (db.hasTable(QStringLiteral("DataGrpData")))
            fileKind = SampleData;
        else if (db.hasTable(QStringLiteral("AlarmTable")) || db.hasTable(QStringLiteral("AlarmTextTable")))
            fileKind = AlarmData;
        else
            fileKind = OperationLog;

        CppSQLite3Query names = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        if (names.atEnd()) {
            names.release();
            return -3;
        }
        tableName = names.textOr(0);
        names.release();


        CppSQLite3Query first = db.query(QStringLiteral("select * from %1 limit 0,1").arg(quoteIdentifier(tableName)));
        if (first.atEnd()) {
            recordCount = 0;
            return -4;
        }
        columnCount = first.columnCount();
        page.columns.clear();
        for (int i = 0; i < columnCount; ++i) {
            const QString name = first.columnName(i);
            if (name == kUllTime) {
                ullTimeIndex = i;
                continue;
            }
            page.columns.append(name);
            if (name == kCollectTime)
                collectTimeIndex = i;
        }
        // The record a page read would sample first: the first in the
        // table's order.
        const int sampleColumn = timeSampleColumn();
        const QString firstTime =
            sampleColumn >= 0 && sampleColumn < columnCount ? first.textOr(sampleColumn, QString()) : QString();
        if (shapeOnly && sampleColumn >= 0 && sampleColumn < columnCount && isMillisecondSample(firstTime))
            numericTime = true;
        first.release();

        chooseRowidAlias();
        if (shapeOnly)
            return 0;
        // A count reads every page of the table (over a second for 20M
        // records); the pass kept of the file knows the number when the
        // file is as it read it, or grew by appends it then reads.
        const std::optional<qint64> kept =
            keptRecordCount(filePath, tableName, rowidName, page.columns, shownTimeColumn(),
                            sampleColumn >= 0 && sampleColumn < columnCount && isMillisecondSample(firstTime));
        recordCount = kept ? *kept : db.queryInt(QStringLiteral("select count(*) from ") + quoteIdentifier(tableName));
        findPageStarts(recordCount);
        readPage(1);
        return 0;
    } catch (const CppSQLite3Exception& e) {
        noteError(e);
        return -5;
    }
}

// Finds the name that reaches the rowid. rowid, _rowid_ and oid all name it
// unless a column takes the name; a table with all three taken, a WITHOUT
// ROWID table and a virtual table have none we can use, and their records
// are read by offset and edited by key.
void CDataOperator::chooseRowidAlias()
{
    rowidName.clear();
    rowidReadable = false;
    try {
        CppSQLite3Query sql = db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ")
                                       + quoteLiteral(tableName));
        const QString create = sql.atEnd() ? QString() : sql.textOr(0);
        sql.release();
        if (create.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            return;
        for (const char* alias : {"rowid", "_rowid_", "oid"}) {
            bool taken = false;
            for (const QString& column : page.columns)
                taken = taken || column.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0;
            if (ullTimeIndex >= 0)
                taken = taken || kUllTime.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0;
            if (!taken) {
                rowidName = QLatin1String(alias);
                break;
            }
        }
        if (rowidName.isEmpty())
            return;
        // Fails to compile on a WITHOUT ROWID table.
        db.prepare(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(rowidName, quoteIdentifier(tableName))).release();
        rowidReadable = true;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
        rowidName.clear();
    }
}

// Chooses how pages are read and, for rowid reading, where each starts.
// LIMIT/OFFSET makes SQLite step over every record before the page, so the
// last page of 5M records costs a hundred times the first; a rowid range is
// a b-tree seek. Both read the table in rowid order, which is the order of
// the plain "select *" scan, as long as SQLite scans the table itself and
// not an index that happens to cover every column.
void CDataOperator::findPageStarts(qint64 records)
{
    rowidPaging = false;
    pageStarts.clear();
    if (rowsPerPage <= 0 || !rowidReadable)
        return;
    const QString table = quoteIdentifier(tableName);
    try {
        CppSQLite3Query plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN select * from ") + table);
        for (; !plan.atEnd(); plan.next()) {
            if (plan.textOr(plan.columnCount() - 1).contains(QLatin1String("INDEX"), Qt::CaseInsensitive))
                return;
        }
        plan.release();

        // Two sub-selects, because SQLite seeks the b-tree's ends only for
        // a lone min() or max(); both in one select scan the whole table.
        CppSQLite3Query range = db.query(QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(rowidName, table));
        const qint64 low = range.int64Or(0, 0);
        const qint64 high = range.int64Or(1, -1);
        range.release();
        maxRowid = high;
        pagedRecords = records;

        // Rowids may lie anywhere in the 64-bit range; their span is
        // taken unsigned, where it cannot overflow.
        if (records > 0 && low <= high && quint64(high) - quint64(low) == quint64(records - 1)) {
            // Rowids without gaps, the usual case for a panel's file: the
            // starts follow from the count without reading a record. A
            // step past the highest rowid would overflow, so the loop
            // stops while the rest fits in a page.
            for (qint64 start = low;; start += rowsPerPage) {
                pageStarts.push_back(start);
                if (quint64(high) - quint64(start) < quint64(rowsPerPage))
                    break;
            }
        } else {
            CppSQLite3Query rows = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(rowidName, table));
            qint64 n = 0;
            for (; !rows.atEnd(); rows.next(), ++n) {
                if (n % rowsPerPage == 0)
                    pageStarts.push_back(rows.int64Or(0, 0));
            }
            rows.release();
            pagedRecords = n;
        }
        rowidPaging = true;
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
        rowidPaging = false;
        pageStarts.clear();
    }
}

// ---- page reading ----------------------------------------------------------------

CDataOperator::PageResult CDataOperator::readPage(int p)
{
    RecordPage read;
    const PageResult result = readPage(p, read);
    if (result != PageRead)
        return result;
    page.records.swap(read.records);
    pageNumber = p;
    return PageRead;
}

CDataOperator::PageResult CDataOperator::readPage(int p, RecordPage& into)
{
    if (p < 1)
        return NoSuchPage;
    try {
        std::vector<PageRecord> records;
        const int result = readMainRows(p, records);
        if (result < 0)
            return PageResult(result);
        if (fileKind == AlarmData && readSideRows(records) < 0)
            return PageReadError;
        into.records.swap(records);
        into.columns = page.columns;
        return PageRead;
    } catch (const CppSQLite3Exception& e) {
        noteError(e);
        return PageReadError;
    }
}

int CDataOperator::readMainRows(int p, std::vector<PageRecord>& records)
{
    const QString table = quoteIdentifier(tableName);
    // The rowid goes along in front of the columns, so that an edit or a
    // delete reaches the one record the user chose even where keys repeat.
    const QString columns = rowidReadable ? rowidName + QStringLiteral(", *") : QStringLiteral("*");
    const int first = rowidReadable ? 1 : 0;
    CppSQLite3Statement statement;
    CppSQLite3Query q;
    if (rowidPaging) {
        if (size_t(p) > pageStarts.size())
            return NoRecordThere;
        statement = db.prepare(QStringLiteral("select %1 from %2 where %3 >= ? order by %3 limit ?").arg(columns, table, rowidName));
        statement.bindInt64(1, pageStarts[size_t(p) - 1]);
        statement.bindInt(2, rowsPerPage);
        q = statement.executeQuery();
    } else {
        const qint64 offset = qint64(rowsPerPage) * (p - 1);
        q = db.query(QStringLiteral("select %1 from %2 limit %3,%4").arg(columns, table).arg(offset).arg(rowsPerPage));
    }
    if (q.atEnd())
        return NoRecordThere;
    if (columnCount <= 0)
        return NoColumns;

    const int sampleColumn = timeSampleColumn();
    const int end = q.columnCount();
    if (sampleColumn >= 0 && first + sampleColumn < end && isMillisecondSample(q.textOr(first + sampleColumn)))
        numericTime = true;

    std::vector<char> timeColumn(size_t(end - first), 0);
    for (int i = 1; i < end - first; ++i)
        timeColumn[size_t(i)] = isTimeColumn(i);

    bool ascending = true;
    for (; !q.atEnd(); q.next()) {
        PageRecord record;
        record.key = q.int64Or(first, 0);
        if (rowidReadable)
            record.rowid = q.int64Or(0, 0);
        record.cells.reserve(end - first - 1);
        for (int i = 1; first + i < end; ++i) {
            if (i == ullTimeIndex)
                continue;
            QString cell = q.textOr(first + i, QString());
            if (numericTime && timeColumn[size_t(i)])
                cell = msToTimeText(cell);
            record.cells.append(std::move(cell));
        }
        ascending = ascending && (records.empty() || records.back().key <= record.key);
        records.push_back(std::move(record));
    }
    // Key order, as the page has always been shown; records that share a
    // key keep the order of the table. Pages of a panel's file (keys are
    // the rowid) are in order already.
    if (!ascending)
        std::stable_sort(records.begin(), records.end(),
                         [](const PageRecord& a, const PageRecord& b) { return a.key < b.key; });
    return PageRead;
}

// Side rows join the page's records by key. Taken by position instead (the
// side table's rows offset like the page), a side table that holds rows
// for only some alarms - confirmations, say - would hang them on the wrong
// pages and add records of later pages that hold nothing but side cells.
// Of side rows that repeat a key the first counts; records that repeat a
// key each get it.
int CDataOperator::readSideRows(std::vector<PageRecord>& records)
{
    if (db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ")
                    + quoteLiteral(sideTableName)) == 0)
        return 0;
    const QString side = quoteIdentifier(sideTableName);
    CppSQLite3Query head = db.query(QStringLiteral("select * from %1 limit 0,1").arg(side));
    if (head.atEnd())
        return 0;
    const int n = head.columnCount();
    const QString sideKey = quoteIdentifier(head.columnName(0));
    if (!sideColumnsAdded) {
        for (int i = 1; i < n; ++i)
            page.columns.append(head.columnName(i));
        sideColumnsAdded = true;
    }
    head.release();
    if (records.empty())
        return 0;

    std::map<qint64, QStringList> sideCells;
    CppSQLite3Statement statement =
        db.prepare(QStringLiteral("select * from %1 where %2 between ? and ?").arg(side, sideKey));
    statement.bindInt64(1, records.front().key);
    statement.bindInt64(2, records.back().key);
    for (CppSQLite3Query q = statement.executeQuery(); !q.atEnd(); q.next()) {
        const qint64 key = q.int64Or(0, 0);
        if (sideCells.count(key))
            continue;
        QStringList cells;
        for (int i = 1; i < n; ++i) {
            QString cell = q.textOr(i, QString());
            if (i == 1 && numericTime)
                cell = msToTimeText(cell);
            cells.append(std::move(cell));
        }
        sideCells.emplace(key, std::move(cells));
    }
    for (PageRecord& record : records) {
        const auto found = sideCells.find(record.key);
        if (found != sideCells.end())
            record.cells.append(found->second);
    }
    return 0;
}

void CDataOperator::judgeAlarmData(const QString& path)
{
    alarmTexts.clear();
    alarmLanguageNames.clear();
    CppSQLite3Query q;
    try {
        db.close();
        openConnection(path);
        if (db.hasTable(QStringLiteral("AlarmTable")) && db.hasTable(QStringLiteral("AlarmTextTable"))) {
            q = db.query(QStringLiteral("select * from AlarmTextTable limit 0,1"));
            if (q.atEnd() || q.columnCount() != 9) {
                q.release();
                db.close();
                return;
            }
            if (q.columnName(0) == QLatin1String("ID")) {
                q = db.query(QStringLiteral("select * from AlarmTextTable"));
                QStringList names;
                for (int t = 1; t <= 8; ++t)
                    names << q.columnName(t);
                std::map<int, std::map<QString, QString>> texts;
                bool any = false;
                for (; !q.atEnd(); q.next()) {
                    const QString id = q.textOr(0, QString());
                    for (int t = 0; t < 8; ++t)
                        texts[t][id] = q.textOr(t + 1, QString());
                    any = true;
                }
                if (any) {
                    alarmTexts = std::move(texts);
                    alarmLanguageNames = names;
                }
            }
        }
        q.release();
        db.close();
    } catch (const CppSQLite3Exception& e) {
        // A GUI process's standard output goes nowhere on the desktop it was
        // written for; here it would land in the terminal of whoever started
        // us, so the text takes the debug channel with the other SQLite errors.
        vlog::debugOutput(QStringLiteral("judgeAlarmData Error: %1").arg(e.message()));
        errorCode = e.code();
        errorText = e.message();
        try {
            q.release();
            db.close();
        } catch (const CppSQLite3Exception&) {
        }
    }
}

int CDataOperator::recount()
{
    try {
        recordCount = db.queryInt(QStringLiteral("select count(*) from ") + quoteIdentifier(tableName));
        findPageStarts(recordCount);
        return 0;
    } catch (const CppSQLite3Exception& e) {
        noteError(e);
        return -1;
    }
}

int CDataOperator::closeDataFile()
{
    try {
        db.close();
    } catch (const CppSQLite3Exception& e) {
        debugError(e);
    }
    page.records.clear();
    pageNumber = 0;
    return 0;
}

// ---- time conversion ----------------------------------------------------------------

QString CDataOperator::recordTimeText(qint64 seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return QString();
    return QString::asprintf("%d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                             tm.tm_hour, tm.tm_min, tm.tm_sec);
}

QString CDataOperator::msToTimeText(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const qint64 v = leadingInt64(text);
    // Rounded down, not toward zero: -1500 ms is 1.5 s before 1970, the
    // second 23:59:58 and 500 ms into it. Truncating gave "23:59:59.-500".
    qint64 seconds = v / 1000;
    qint64 ms = v % 1000;
    if (ms < 0) {
        --seconds;
        ms += 1000;
    }
    const QString time = recordTimeText(seconds);
    // A number beyond what the C library can place in local time is shown
    // as it stands rather than as a made-up date.
    if (time.isEmpty())
        return text;
    return time + QString::asprintf(".%03d", int(ms));
}

QString CDataOperator::timeTextToMs(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QByteArray local = text.toLocal8Bit();
    if (local.size() > 259)
        local.truncate(259);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Text that does not hold all six numbers is no time: empty result.
    if (std::sscanf(local.constData(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return QString();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return QString::number(qint64(t) * 1000);
}
