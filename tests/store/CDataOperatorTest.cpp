/*
 * Tests the data store class end to end on small SQLite files built in a temporary folder. Opening
 * a file decides its kind, the table shown and the time format, then pages are read, converted and
 * compared with what SQLite itself returns. The helpers in the anonymous namespace write sample
 * files and open a store with a chosen page size. They report both the result code and the kind as
 * the open left it. Expected time texts assume the UTC+8 zone pinned by the runner.
 */
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The runner pins TZ=Asia/Shanghai (UTC+8, no daylight saving), so local
// record times are eight hours ahead of UTC.
constexpr qint64 kShanghai = 8 * 3600 * 1000LL;

// Writes a generated sample file and returns its path. A non-zero generator result fails the
// calling test with the generator's error text, but the path is still returned so the test runs
// on.
QString sampleFile(const TempFolder& t, const QString& name, SampleOptions o = {})
{
    const QString path = t.path(name);
    QString error;
    EXPECT_EQ(writeSampleFile(path, o, &error), 0) << error.toStdString();
    return path;
}

// Pairs the open's result code with the kind as it stood after the call, so tests can tell whether
// a failed open wrote the kind.
struct Opened {
    int result;
    int kind;
};

// Sets the page size first, so the page read during the open already uses it.
Opened openStore(CDataOperator& store, const QString& path, int rowsPerPage = 1000)
{
    store.setRowsPerPage(rowsPerPage);
    // A value no open gives, still inside the enumeration's range (a
    // negative one would be undefined behaviour to load back).
    DataFileKind kind = DataFileKind(7);
    // The kind is passed by reference and returned as it is after the call, written or not.
    const int result = store.openDataFile(path, kind);
    return {result, kind};
}

} // namespace

// Each sample kind must give its kind and table. In the hand-made file, DataGrpData makes it
// sample data, but Extra, created first, is the table shown.
TEST(DataOperatorOpen, KindsAndShownTable)
{
    TempFolder t;
    SampleOptions alarms;
    alarms.kind = SampleOptions::Alarms;
    SampleOptions logs;
    logs.kind = SampleOptions::OperationLogs;
    const QString other = t.path("first.db");
    execSql(other, "CREATE TABLE Extra(k INTEGER PRIMARY KEY, v TEXT); INSERT INTO Extra VALUES(1,'x');"
                   "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT);");

    const struct {
        QString path;
        int kind;
        const char* table;
    } cases[] = {
        {sampleFile(t, "s.db"), SampleData, "DataGrpData"},
        {sampleFile(t, "a.db", alarms), AlarmData, "AlarmTable"},
        {sampleFile(t, "o.db", logs), OperationLog, "NewUserOperationLogs"},
        // The first table of the schema is shown, whatever decided the kind.
        {other, SampleData, "Extra"},
    };
    // A fresh store for each case, so nothing from one open can carry into the next.
    for (const auto& c : cases) {
        CDataOperator store;
        const Opened o = openStore(store, c.path);
        EXPECT_EQ(o.result, 0) << c.table;
        EXPECT_EQ(o.kind, c.kind) << c.table;
        EXPECT_EQ(store.tableName, QString::fromUtf8(c.table));
        EXPECT_FALSE(store.page.records.empty());
    }
}

// For readers that go through the whole table themselves: the file's
// rules without a count (which reads every page) or a page read.
TEST(DataOperatorOpen, ShapeOnlyDecidesTheRulesWithoutReading)
{
    TempFolder t;
    SampleOptions alarms;
    alarms.kind = SampleOptions::Alarms;
    alarms.numericTime = true;
    const QString path = sampleFile(t, "a.db", alarms);
    execSql(t.path("norecords.db"), "CREATE TABLE AlarmTable(k INTEGER PRIMARY KEY, a, TriggerTime)");
    CDataOperator store;
    // With shapeOnly set, the open decides kind, table, time form and rowid name but neither
    // counts records (recordCount stays -1) nor fills a page.
    store.shapeOnly = true;
    const Opened o = openStore(store, path);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.kind, AlarmData);
    EXPECT_EQ(store.tableName, "AlarmTable");
    EXPECT_TRUE(store.numericTime);
    EXPECT_EQ(store.rowidAlias(), "rowid");
    EXPECT_EQ(store.recordCount, -1);
    EXPECT_TRUE(store.page.records.empty());

    // A table without records still fails with NotReadable in shape-only mode, and its count is
    // known to be zero, unlike the -1 after a shape-only success.
    CDataOperator empty;
    empty.shapeOnly = true;
    EXPECT_EQ(openStore(empty, t.path("norecords.db")).result, CDataOperator::NotReadable);
    EXPECT_EQ(empty.recordCount, 0);
}

// Expected codes: -1 for no path or a missing file, -2 for a folder and for empty, non-database,
// truncated or overwritten files, or files without tables or records.
TEST(DataOperatorOpen, BadInputGivesResultCodes)
{
    TempFolder t;
    writeAll(t.path("empty.db"), "");
    writeAll(t.path("text.db"), "this is not a database\n");
    const QString good = sampleFile(t, "good.db");
    // Keeps only the first 1500 bytes of a valid file, cutting it short.
    QByteArray truncated = readAll(good).left(1500);
    writeAll(t.path("truncated.db"), truncated);
    QByteArray corrupted = readAll(good);
    // Overwrites 4000 bytes, starting just after the 100-byte SQLite header, with one filler byte.
    corrupted.replace(100, 4000, QByteArray(4000, '\xA5'));
    writeAll(t.path("corrupted.db"), corrupted);
    // Setting user_version makes SQLite write a valid database file that holds no tables.
    execSql(t.path("notables.db"), "PRAGMA user_version=3");
    // The table exists but is empty, the one case where the count is known and reported as 0.
    execSql(t.path("norecords.db"), "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT)");

    const struct {
        QString path;
        int result;
        int recordCount;
    } cases[] = {
        {QString(), -1, -1},
        {t.path("missing.db"), -1, -1},
        {t.root(), -2, -1},
        {t.path("empty.db"), -2, -1},
        {t.path("text.db"), -2, -1},
        {t.path("truncated.db"), -2, -1},
        {t.path("corrupted.db"), -2, -1},
        {t.path("notables.db"), -2, -1},
        {t.path("norecords.db"), -2, 0},
    };
    for (const auto& c : cases) {
        // Reads the bytes first, so the test can show that the open, failing or not, left the file
        // unchanged.
        const QByteArray before = readAll(c.path);
        CDataOperator store;
        const Opened o = openStore(store, c.path);
        EXPECT_EQ(o.result, c.result) << c.path.toStdString();
        // 7 is the value openStore puts in before the call, so any other value means a failed open
        // wrote the kind.
        EXPECT_EQ(o.kind, 7) << "kind written on failure";
        EXPECT_EQ(store.recordCount, c.recordCount) << c.path.toStdString();
        store.closeDataFile();
        EXPECT_EQ(readAll(c.path), before) << "opening changed " << c.path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(t.path("missing.db"))) << "a failed open created the file";
}

TEST(DataOperatorTime, StoredFormsShownAsRecordTimeText)
{
    TempFolder t;
    const QString path = t.path("times.db");
    // 2021-05-06 07:08:09.123 local time, as milliseconds since 1970 UTC.
    const qint64 ms = QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9, 123)).toMSecsSinceEpoch();
    // CollectTime is stored as an integer count of milliseconds. The open must detect numericTime
    // and show it back as local text with milliseconds.
    execSql(path, QStringLiteral("CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime, v REAL);"
                                 "INSERT INTO DataGrpData VALUES(1, %1, 1.5);").arg(ms));
    CDataOperator store;
    ASSERT_EQ(openStore(store, path).result, 0);
    EXPECT_TRUE(store.numericTime);
    // Cells leave out the key. The time gets a three-digit millisecond part, and the REAL 1.5
    // comes back as "1.5".
    EXPECT_EQ(cellsOf(store.page, 1), (QStringList{"2021-05-06 07:08:09.123", "1.5"}));

    const QString text = t.path("text.db");
    execSql(text, "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL);"
                  "INSERT INTO DataGrpData VALUES(1, '2021-05-06 07:08:09', 2);");
    CDataOperator textStore;
    ASSERT_EQ(openStore(textStore, text).result, 0);
    // A text first time is shown as stored, with no milliseconds added.
    EXPECT_FALSE(textStore.numericTime);
    EXPECT_EQ(cellsOf(textStore.page, 1).value(0), "2021-05-06 07:08:09");
}

TEST(DataOperatorTime, ConversionBothWays)
{
    // 999 ms after the epoch is 08:00:00.999 in UTC+8. An empty text converts to an empty text.
    EXPECT_EQ(CDataOperator::msToTimeText("999"), "1970-01-01 08:00:00.999");
    EXPECT_EQ(CDataOperator::msToTimeText(""), "");
    const QString ms = QString::number(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch());
    // timeTextToMs drops the millisecond part, so both texts give the same whole-second value. A
    // date without a time gives an empty result.
    EXPECT_EQ(CDataOperator::timeTextToMs("2026-03-04 05:06:07"), ms);
    EXPECT_EQ(CDataOperator::timeTextToMs("2026-03-04 05:06:07.891"), ms);
    EXPECT_TRUE(CDataOperator::timeTextToMs("2026-03-04").isEmpty());
    // 1767225600000 is 2026-01-01 00:00:00 UTC, shown as 08:00 in UTC+8, with .500 from the added
    // 500 ms.
    EXPECT_EQ(CDataOperator::msToTimeText(QString::number(1767225600000LL + 500)), "2026-01-01 08:00:00.500");
    (void)kShanghai;
}

// Times before 1970 are negative milliseconds. Dividing toward zero put the
// sign into the milliseconds: -1500 showed as "23:59:59.-500".
TEST(DataOperatorTime, NegativeMillisecondsCountBackFromTheEpoch)
{
    // Expected texts round toward earlier times. For example, -1500 ms is two seconds back plus
    // 500 ms, giving 07:59:58.500, and -86400001 falls into the previous day.
    const struct {
        const char* ms;
        const char* text; // Asia/Shanghai, UTC+8
    } cases[] = {
        {"-1500", "1970-01-01 07:59:58.500"},
        {"-1", "1970-01-01 07:59:59.999"},
        {"-1000", "1970-01-01 07:59:59.000"},
        {"-999", "1970-01-01 07:59:59.001"},
        {"-86400001", "1969-12-31 07:59:59.999"},
        {"0", "1970-01-01 08:00:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(CDataOperator::msToTimeText(QString::fromLatin1(c.ms)), QString::fromLatin1(c.text));
    }
}

// A NULL first CollectTime must not make the store read real time texts as
// milliseconds (they would all show as 1970).
TEST(DataOperatorTime, NullOrTextFirstTimeDoesNotMeanMilliseconds)
{
    TempFolder t;
    const QString path = t.path("null.db");
    // The first CollectTime is NULL and a later one is not a time at all, so neither may count as
    // evidence of millisecond storage.
    execSql(path, "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL);"
                  "INSERT INTO DataGrpData VALUES(1, NULL, 1), (2, '2021-05-06 07:08:09', 2), (3, 'n/a', 3);");
    CDataOperator store;
    ASSERT_EQ(openStore(store, path).result, 0);
    EXPECT_FALSE(store.numericTime);
    // A NULL time must appear as an empty cell; the "-" default would show if the cell were
    // missing.
    EXPECT_EQ(cellsOf(store.page, 1).value(0, "-"), "");
    EXPECT_EQ(cellsOf(store.page, 2).value(0), "2021-05-06 07:08:09");
}

TEST(DataOperatorPages, LastPageAndBeyond)
{
    TempFolder t;
    SampleOptions o;
    // 2500 records at 1000 per page give pages of 1000, 1000 and 500, so page 3 starts at key
    // 2001.
    o.rows = 2500;
    const QString path = sampleFile(t, "p.db", o);
    CDataOperator store;
    ASSERT_EQ(openStore(store, path, 1000).result, 0);
    EXPECT_EQ(store.pageCount(), 3);
    EXPECT_EQ(store.readPage(3), 0);
    EXPECT_EQ(store.page.records.size(), 500u);
    EXPECT_EQ(store.page.records.front().key, 2001);
    // Reading past the last page gives -2 and keeps page 3 and its number. Page 0 is rejected with
    // -1.
    EXPECT_EQ(store.readPage(4), -2);
    EXPECT_EQ(store.page.records.size(), 500u) << "a failed read replaced the page";
    EXPECT_EQ(store.pageNumber, 3);
    EXPECT_EQ(store.readPage(0), -1);
}

TEST(DataOperatorPages, UllTimeHidden)
{
    TempFolder t;
    SampleOptions o;
    o.ullTime = true;
    o.numericTime = true;
    const QString path = sampleFile(t, "u.db", o);
    CDataOperator store;
    ASSERT_EQ(openStore(store, path).result, 0);
    // ullTime comes before CollectTime in the sample table. Hiding it leaves each record two cells
    // short of the column count: the key and ullTime.
    EXPECT_EQ(store.ullTimeIndex, 1);
    EXPECT_EQ(store.collectTimeIndex, 2);
    EXPECT_FALSE(store.page.columns.contains("ullTime"));
    EXPECT_EQ(cellsOf(store.page, 1).size(), store.columnCount - 2);
    EXPECT_EQ(cellsOf(store.page, 1).value(0), "2026-01-01 08:00:00.000");
}

// Every page read by rowid range must hold what "select * ... limit" gives,
// whatever the table looks like, also after records were deleted and added.
TEST(DataOperatorPages, SameRecordsAsOffsetReading)
{
    TempFolder t;
    // Each shape says whether the store should page by rowid range. WITHOUT ROWID tables, and
    // tables whose columns take all three rowid names, give no usable rowid. One shadowing column
    // still leaves oid and _rowid_ to reach it.
    const struct {
        const char* name;
        const char* create;
        bool rowid;
    } tables[] = {
        {"plain", "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL)", true},
        {"textkeys", "CREATE TABLE DataGrpData(k TEXT, CollectTime TEXT, v REAL)", true},
        {"withoutrowid", "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL) WITHOUT ROWID", false},
        {"rowidcolumns", "CREATE TABLE DataGrpData(rowid INT, oid INT, _rowid_ INT, CollectTime TEXT)", false},
        {"shadowedrowid", "CREATE TABLE DataGrpData(rowid TEXT, CollectTime TEXT, v REAL)", true},
        {"coveringindex", "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL);"
                          "CREATE INDEX i ON DataGrpData(v, CollectTime)", true},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const QString path = t.path(QString::fromUtf8(table.name) + ".db");
        execSql(path, QString::fromUtf8(table.create));
        // Keys out of insertion order, gaps and duplicate keys.
        QString insert = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                         "INSERT INTO DataGrpData SELECT (i * 7919) % 1009, '2026-01-01 00:00:00', i % 13";
        // (i * 7919) % 1009 scatters the keys out of insertion order, with gaps. The rowidcolumns
        // table gets its own insert, because its columns differ.
        if (QByteArray(table.name) == "rowidcolumns")
            insert = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                     "INSERT INTO DataGrpData SELECT (i * 7919) % 1009, i, i, '2026-01-01 00:00:00'";
        if (!table.rowid && QByteArray(table.name) == "withoutrowid")
            insert += " FROM n";
        else
            insert += " FROM n";
        execSql(path, insert + "; DELETE FROM DataGrpData WHERE CollectTime IS NULL");
        // Deleting every seventeenth rowid leaves holes in the rowid range. The two tables without
        // a reachable rowid are skipped.
        if (QByteArray(table.name) != "withoutrowid" && QByteArray(table.name) != "rowidcolumns")
            execSql(path, "DELETE FROM DataGrpData WHERE rowid % 17 = 0");

        CDataOperator store;
        ASSERT_EQ(openStore(store, path, 64).result, 0);
        EXPECT_EQ(store.readsByRowid(), table.rowid);

        // Compares every page, plus one page past the end, with SQLite's own 64-row offset query.
        // An empty expected page must make readPage return -2.
        auto expectPagesMatch = [&](const char* when) {
            SCOPED_TRACE(when);
            const int records = int(queryRows(path, "SELECT count(*) FROM DataGrpData").front().toInt());
            // (records + 63) / 64 rounds up to the page count. For 942 records that is 15 pages,
            // so page 16 must come back empty.
            for (int p = 1; p <= (records + 63) / 64 + 1; ++p) {
                const int rc = store.readPage(p);
                const auto expected = queryRows(path, QStringLiteral("select * from DataGrpData limit %1,64").arg((p - 1) * 64));
                if (expected.empty()) {
                    EXPECT_EQ(rc, -2) << "page " << p;
                    continue;
                }
                ASSERT_EQ(rc, 0) << "page " << p;
                // Key order, records of one key in table order.
                KeyedCells want;
                // queryRows gives each row as "|"-joined cells with "<null>" for NULL. The first
                // cell is the key, and NULL becomes the empty cell the store shows.
                for (const QString& row : expected) {
                    QStringList cells = row.split(u'|');
                    const int key = cells.takeFirst().toInt();
                    for (QString& c : cells)
                        if (c == "<null>")
                            c.clear();
                    want.emplace_back(key, cells);
                }
                // stable_sort orders by key but keeps records of equal key in table order, the
                // order the store's page must match.
                std::stable_sort(want.begin(), want.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                EXPECT_EQ(keyedCells(store.page), want) << "page " << p;
            }
        };
        expectPagesMatch("at open");
        // Deletes record 0 while page 3 is loaded, then checks every page against SQLite again.
        store.readPage(3);
        ASSERT_EQ(store.deleteRecord(0), 0);
        expectPagesMatch("after a delete");
        // Only stores that page by rowid are asked to add an empty record.
        if (table.rowid) {
            QStringList row;
            ASSERT_EQ(store.addRecord(row), 0);
            expectPagesMatch("after an add");
        }
    }
}

TEST(DataOperatorAlarms, TextsSideTableAndTimes)
{
    TempFolder t;
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = 30;
    o.numericTime = true;
    const QString path = sampleFile(t, "a.db", o);
    CDataOperator store;
    ASSERT_EQ(openStore(store, path, 10).result, 0);
    // Eight text columns per alarm ID. Column 1 holds the English text and column 0 the Chinese
    // one.
    ASSERT_EQ(store.alarmTexts.size(), 8u);
    EXPECT_EQ(store.alarmTexts.at(1).at("3"), "Main motor overload");
    EXPECT_EQ(store.alarmTexts.at(0).at("3"), QString::fromUtf8("主电机过载"));
    // Reading page 2 and then page 1 again checks that the side-table columns are appended only
    // once.
    ASSERT_EQ(store.readPage(2), 0);
    ASSERT_EQ(store.readPage(1), 0);
    EXPECT_EQ(store.page.columns.count("ConfirmTime"), 1) << "side columns added more than once";
    // Seven table columns plus two side columns. Records show six plus two cells, since the key is
    // not a cell.
    EXPECT_EQ(store.page.columns.size(), 7 + 2);
    const QStringList first = cellsOf(store.page, 1);
    ASSERT_EQ(first.size(), 6 + 2);
    EXPECT_EQ(first[1], "2026-01-01 08:00:00.000");   // TriggerTime, column 2
    EXPECT_EQ(first[4], "2026-01-01 08:00:30.000");   // RecoverTime, column 5
    EXPECT_EQ(first[6], "2026-01-01 08:01:00.000");   // side ConfirmTime
    EXPECT_EQ(first[2], "1");                          // alarm ID stays as stored
}

TEST(DataOperatorAlarms, MalformedTextTableLeavesTextsEmpty)
{
    // Text tables with seven or nine text columns, or with the ID column spelled Id, must leave
    // alarmTexts empty while the open still succeeds.
    const char* textTables[] = {
        "CREATE TABLE AlarmTextTable(ID, a, b, c, d, e, f, g)",
        "CREATE TABLE AlarmTextTable(ID, a, b, c, d, e, f, g, h, i)",
        "CREATE TABLE AlarmTextTable(Id, a, b, c, d, e, f, g, h)",
    };
    for (const char* create : textTables) {
        TempFolder t;
        const QString path = t.path("a.db");
        execSql(path, QStringLiteral("CREATE TABLE AlarmTable(k INTEGER PRIMARY KEY, g, t, id, s, r);"
                                     "INSERT INTO AlarmTable VALUES(1, 0, '2026-01-01 00:00:00', '1', 0, '');"
                                     "%1; INSERT INTO AlarmTextTable(rowid) VALUES(1)").arg(create));
        CDataOperator store;
        ASSERT_EQ(openStore(store, path).result, 0) << create;
        EXPECT_TRUE(store.alarmTexts.empty()) << create;
    }
}
