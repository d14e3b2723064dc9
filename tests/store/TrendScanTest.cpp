// The overview's scan (CTrendScan) against SQLite computing the same
// buckets, its refresh after edits, and the time search by bisection
// (CTimeSearch, the store's time range and findTime) against the scan.
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/CTimeSearch.h"
#include "store/CTrendScan.h"
#include "store/SampleGenerator.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace {

void open(CDataOperator& store, const QString& path)
{
    store.setRowsPerPage(100);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), 0);
}

CTrendBuckets scan(const QString& path, int wanted)
{
    CDataOperator store;
    open(store, path);
    CTrendScan trend(TrendSource::of(store));
    EXPECT_EQ(trend.run(wanted, store.recordCount), CTrendScan::Scanned) << trend.errorText().toStdString();
    return trend.takeBuckets();
}

// The same buckets as SQLite computes them: records numbered in rowid order
// and grouped by number, cells read as numbers as the curves read them
// (CAST takes the leading number, NULL draws as 0).
std::vector<QString> sqlBuckets(const QString& path, qint64 size, int valueColumns)
{
    QStringList aggregates;
    QStringList names;
    for (int v = 1; v <= valueColumns; ++v) {
        aggregates << QStringLiteral("min(coalesce(CAST(Value%1 AS REAL), 0.0)) AS low%1,"
                                     " max(coalesce(CAST(Value%1 AS REAL), 0.0)) AS high%1")
                          .arg(v);
        names << QStringLiteral("low%1, high%1").arg(v);
    }
    return queryRows(path, QStringLiteral("WITH numbered AS (SELECT row_number() OVER (ORDER BY rowid) - 1 AS n,"
                                          " rowid AS r, * FROM DataGrpData),"
                                          " grouped AS (SELECT n / %1 AS b, min(r) AS first, count(*) AS records, %2"
                                          " FROM numbered GROUP BY n / %1)"
                                          " SELECT b, first, records, CollectTime, %3 FROM grouped"
                                          " JOIN DataGrpData ON DataGrpData.rowid = first ORDER BY b")
                               .arg(size)
                               .arg(aggregates.join(u','), names.join(u',')));
}

// The buckets in the form of sqlBuckets' rows.
std::vector<QString> rowsOf(const CTrendBuckets& buckets)
{
    std::vector<QString> rows;
    for (int b = 0; b < buckets.bucketCount(); ++b) {
        QStringList cells{QString::number(b), QString::number(buckets.bucket(b).startRowid),
                          QString::number(buckets.bucket(b).records), buckets.bucket(b).firstTime.text()};
        for (int c = 0; c < buckets.columnCount(); ++c)
            cells << CTrendBuckets::valueText(buckets.low(b, c)) << CTrendBuckets::valueText(buckets.high(b, c));
        rows.push_back(cells.join(u'|'));
    }
    return rows;
}

// 1000 records of 4 value columns with what a real file holds besides
// numbers: every seventh record deleted, a NULL, a word, a number followed
// by a word, and one spike far above everything else.
QString awkwardFile(const TempFolder& t, bool numericTime = false)
{
    SampleOptions o;
    o.rows = 1000;
    o.numericTime = numericTime;
    const QString path = t.path(numericTime ? "awkward-ms.db" : "awkward.db");
    EXPECT_EQ(writeSampleFile(path, o), 0);
    execSql(path, "DELETE FROM DataGrpData WHERE RecordNo % 7 = 0;"
                  "UPDATE DataGrpData SET Value1 = NULL WHERE RecordNo = 10;"
                  "UPDATE DataGrpData SET Value2 = 'abc' WHERE RecordNo = 11;"
                  "UPDATE DataGrpData SET Value3 = '12.5abc' WHERE RecordNo = 12;"
                  "UPDATE DataGrpData SET Value4 = 9999.5 WHERE RecordNo = 613;");
    return path;
}

} // namespace

TEST(TrendScan, BucketsAreWhatSqliteComputes)
{
    TempFolder t;
    for (bool numericTime : {false, true}) {
        const QString path = awkwardFile(t, numericTime);
        const CTrendBuckets buckets = scan(path, 37);
        EXPECT_EQ(buckets.bucketSize(), 24); // ceil(858 / 37)
        EXPECT_EQ(buckets.recordCount(), 858);
        EXPECT_EQ(rowsOf(buckets), sqlBuckets(path, buckets.bucketSize(), 4)) << numericTime;

        // The spike is the highest value of its bucket and of no other.
        int spiked = 0;
        for (int b = 0; b < buckets.bucketCount(); ++b)
            spiked += buckets.high(b, 3) == 9999.5;
        EXPECT_EQ(spiked, 1);
        const int b = buckets.bucketOfRowid(613);
        EXPECT_EQ(buckets.high(b, 3), 9999.5);
        // 'abc' reads 0, as the curves draw it, below every sampled value.
        EXPECT_EQ(buckets.low(buckets.bucketOfRowid(11), 1), 0.0);
        EXPECT_TRUE(buckets.timesOrdered());
    }
}

TEST(TrendScan, TimesShownAsTheGridShowsThem)
{
    TempFolder t;
    const CTrendBuckets text = scan(awkwardFile(t, false), 10);
    const CTrendBuckets ms = scan(awkwardFile(t, true), 10);
    ASSERT_EQ(text.bucketCount(), ms.bucketCount());
    EXPECT_EQ(text.firstTimeText(0), QStringLiteral("2026-01-01 08:00:00"));
    EXPECT_EQ(ms.firstTimeText(0), QStringLiteral("2026-01-01 08:00:00.000"));
    EXPECT_EQ(ms.lastTimeText(ms.bucketCount() - 1), QStringLiteral("2026-01-01 08:16:39.000"));
}

TEST(TrendScan, OrderOfTheTimes)
{
    const struct {
        const char* name;
        const char* change;
        bool ordered;
    } cases[] = {
        {"as written", "", true},
        {"equal times", "UPDATE DataGrpData SET CollectTime = (SELECT CollectTime FROM DataGrpData WHERE RecordNo = 500)"
                        " WHERE RecordNo = 501", true},
        {"one step back", "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:00:00' WHERE RecordNo = 700", false},
        {"back across buckets", "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:00:05' WHERE RecordNo = 101", false},
        {"a NULL time", "UPDATE DataGrpData SET CollectTime = NULL WHERE RecordNo = 300", false},
        {"a later record first", "UPDATE DataGrpData SET CollectTime = '2026-01-02 00:00:00' WHERE RecordNo = 1", false},
    };
    for (const auto& c : cases) {
        TempFolder t;
        SampleOptions o;
        o.rows = 1000;
        const QString path = t.path("o.db");
        ASSERT_EQ(writeSampleFile(path, o), 0);
        if (*c.change)
            execSql(path, c.change);
        EXPECT_EQ(scan(path, 10).timesOrdered(), c.ordered) << c.name;
    }
}

TEST(TrendScan, RefreshReadsOneBucketAgain)
{
    TempFolder t;
    const QString path = awkwardFile(t);
    CDataOperator store;
    open(store, path);
    const TrendSource source = TrendSource::of(store);
    CTrendScan trend(source);
    ASSERT_EQ(trend.run(20, store.recordCount), CTrendScan::Scanned);
    CTrendBuckets buckets = trend.takeBuckets();
    const qint64 size = buckets.bucketSize();

    const auto refresh = [&](qint64 rowid) {
        ASSERT_TRUE(CTrendScan::refresh(store.db.handle(), source, buckets, buckets.bucketOfRowid(rowid)));
    };
    // An edit, a delete, and adds beyond the last bucket's size: the
    // buckets laid out at the scan keep their ranges, the last one is cut
    // into buckets of the scan's size.
    execSql(path, "UPDATE DataGrpData SET Value1 = -40 WHERE RecordNo = 400");
    refresh(400);
    execSql(path, "DELETE FROM DataGrpData WHERE RecordNo BETWEEN 500 AND 530");
    refresh(500);
    refresh(530);
    const int laidOut = buckets.bucketCount();
    execSql(path, "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)"
                  " INSERT INTO DataGrpData SELECT i, '2026-01-01 09:00:00', i, i, i, i FROM n");
    refresh(1001);

    // The same numbers as SQLite's, bucket by bucket: the ranges are the
    // scan's, so the expected rows group by range, not by number.
    std::vector<QString> expected;
    for (int b = 0; b < buckets.bucketCount(); ++b) {
        const qint64 from = b == 0 ? 0 : buckets.bucket(b).startRowid;
        const qint64 to = b + 1 < buckets.bucketCount() ? buckets.bucket(b + 1).startRowid : 1 << 30;
        const std::vector<QString> row = queryRows(
            path, QStringLiteral("SELECT count(*), min(coalesce(CAST(Value1 AS REAL), 0.0)) FROM DataGrpData"
                                 " WHERE rowid >= %1 AND rowid < %2").arg(from).arg(to));
        expected.push_back(row.front());
    }
    std::vector<QString> found;
    for (int b = 0; b < buckets.bucketCount(); ++b)
        found.push_back(QStringLiteral("%1|%2").arg(buckets.bucket(b).records).arg(CTrendBuckets::valueText(buckets.low(b, 0))));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(buckets.recordCount(), 858 - 27 + 100);
    EXPECT_GT(buckets.bucketCount(), laidOut);
    for (int b = laidOut - 1; b < buckets.bucketCount(); ++b)
        EXPECT_LE(buckets.bucket(b).records, size);
    for (int b = 0; b + 1 < buckets.bucketCount(); ++b)
        EXPECT_LT(buckets.bucket(b).startRowid, buckets.bucket(b + 1).startRowid);
    // 09:00:00 after 08:16:39: still ordered.
    EXPECT_TRUE(buckets.timesOrdered());
    execSql(path, "UPDATE DataGrpData SET CollectTime = '2026-01-01 07:00:00' WHERE RecordNo = 400");
    refresh(400);
    EXPECT_FALSE(buckets.timesOrdered());
}

// A sample file of only a key and a time has no value to draw, yet the
// overview still reads its records and times; its buckets' empty value
// vectors were indexed all the same.
TEST(TrendScan, FileOfOnlyKeyAndTime)
{
    TempFolder t;
    const QString path = t.path("k.db");
    execSql(path, "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
                  " INSERT INTO DataGrpData SELECT i, '2026-01-01 08:00:' || printf('%02d', i) FROM n");
    CDataOperator store;
    open(store, path);
    const TrendSource source = TrendSource::of(store);
    EXPECT_TRUE(source.valueColumns.isEmpty());
    CTrendScan trend(source);
    ASSERT_EQ(trend.run(3, store.recordCount), CTrendScan::Scanned) << trend.errorText().toStdString();
    CTrendBuckets buckets = trend.takeBuckets();
    EXPECT_EQ(buckets.columnCount(), 0);
    ASSERT_EQ(buckets.bucketCount(), 3);
    EXPECT_EQ(buckets.recordCount(), 30);
    EXPECT_EQ(buckets.bucket(1).firstKey, 11);
    EXPECT_EQ(buckets.firstTimeText(1), "2026-01-01 08:00:11");
    EXPECT_TRUE(buckets.timesOrdered());

    execSql(path, "UPDATE DataGrpData SET CollectTime = '2026-01-01 07:00:00' WHERE RecordNo = 15");
    ASSERT_TRUE(CTrendScan::refresh(store.db.handle(), source, buckets, buckets.bucketOfRowid(15)));
    EXPECT_FALSE(buckets.timesOrdered());
    EXPECT_EQ(buckets.recordCount(), 30);
}

TEST(TrendScan, CancelStopsTheScan)
{
    TempFolder t;
    SampleOptions o;
    o.rows = 200000;
    const QString path = t.path("long.db");
    ASSERT_EQ(writeSampleFile(path, o), 0);
    CDataOperator store;
    open(store, path);
    CTrendScan trend(TrendSource::of(store));
    // Cancelled from another thread at the first progress report, as the
    // window cancels the worker's scan.
    std::thread canceller;
    const CTrendScan::Result result = trend.run(2000, store.recordCount, [&](qint64) {
        if (!canceller.joinable())
            canceller = std::thread([&trend] { trend.cancel(); });
    });
    canceller.join();
    // The cancel lands between chunks or interrupts one; either way the
    // scan ends early.
    EXPECT_TRUE(result == CTrendScan::Cancelled || trend.buckets().recordCount() < 200000);
    CTrendScan before(TrendSource::of(store));
    before.cancel();
    EXPECT_EQ(before.run(2000, store.recordCount), CTrendScan::Cancelled);
}

// ---- time search -------------------------------------------------------------------------------

namespace {

// Rows of an extracted file, in order.
std::vector<QString> extracted(CDataOperator& store, const QString& out, const QString& start, const QString& end,
                               int* result)
{
    QFile::remove(out);
    *result = store.exportTimeRange(out, start, end);
    if (*result != 0)
        return {};
    return queryRows(out, "SELECT * FROM DataGrpData");
}

} // namespace

// The query by bisection copies exactly what the query by scan copies:
// text and millisecond times, deleted rowids, ranges before, inside,
// across and after the records, ends on and between records.
TEST(TimeSearch, BisectionFindsWhatTheScanFinds)
{
    TempFolder t;
    const QStringList ranges[] = {
        {"2026-01-01 08:00:00", "2026-01-01 08:00:00"}, // the first record alone
        {"2025-12-31 00:00:00", "2026-01-01 08:00:30"}, // starts before the file
        {"2026-01-01 08:03:00", "2026-01-01 08:05:27"},
        {"2026-01-01 08:05:30", "2026-01-01 08:05:31"}, // a sub-second time and a repeated one
        {"2026-01-01 08:06:59", "2026-01-01 08:07:01"}, // a deleted record inside
        {"2026-01-01 08:16:39", "2026-01-02 00:00:00"}, // the last record and beyond
        {"2026-01-01 08:10:00", "2026-01-01 08:09:00"}, // end before start: nothing
        {"2026-01-02 00:00:00", "2026-01-03 00:00:00"}, // after every record
        {"2025-01-01 00:00:00", "2025-01-02 00:00:00"}, // before every record
        {"2020-01-01 00:00:00", "2030-01-01 00:00:00"}, // everything
    };
    for (bool numericTime : {false, true}) {
        const QString path = awkwardFile(t, numericTime);
        // Sub-second times and repeated times, which the ends must take
        // as the scan does.
        execSql(path, numericTime ? "UPDATE DataGrpData SET CollectTime = CollectTime + 500 WHERE RecordNo = 331;"
                                    "UPDATE DataGrpData SET CollectTime = CollectTime - 1000 WHERE RecordNo = 333"
                                  : "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:05:30.500' WHERE RecordNo = 331;"
                                    "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:05:31' WHERE RecordNo = 333");
        CDataOperator store;
        open(store, path);
        ASSERT_TRUE(scan(path, 20).timesOrdered());
        for (const QStringList& range : ranges) {
            int byScan = 0;
            int byBisection = 0;
            store.setTimesOrdered(false);
            const std::vector<QString> scanned = extracted(store, t.path("scan.db"), range[0], range[1], &byScan);
            store.setTimesOrdered(true);
            const std::vector<QString> bisected = extracted(store, t.path("bisect.db"), range[0], range[1], &byBisection);
            EXPECT_EQ(byBisection, byScan) << range.join(" - ").toStdString() << numericTime;
            EXPECT_EQ(bisected, scanned) << range.join(" - ").toStdString() << numericTime;
        }
    }
}

TEST(TimeSearch, FindTimeByBisectionAndByScan)
{
    TempFolder t;
    for (bool numericTime : {false, true}) {
        const QString path = awkwardFile(t, numericTime);
        CDataOperator store;
        open(store, path);
        const struct {
            const char* time;
            qint64 rowid; // 0: none
        } cases[] = {
            {"2020-01-01 00:00:00", 1}, {"2026-01-01 08:00:00", 1}, {"2026-01-01 08:00:06", 8}, // 7 deleted
            {"2026-01-01 08:10:00", 601}, {"2026-01-01 08:16:39", 1000}, {"2026-01-01 08:16:40", 0},
        };
        for (bool ordered : {false, true}) {
            store.setTimesOrdered(ordered);
            for (const auto& c : cases) {
                qint64 rowid = 0;
                const CDataOperator::SeekResult result = store.findTime(c.time, rowid);
                EXPECT_EQ(result, c.rowid ? CDataOperator::Found : CDataOperator::NoneAtOrAfter) << c.time;
                if (c.rowid) {
                    EXPECT_EQ(rowid, c.rowid) << c.time << " ordered " << ordered << " ms " << numericTime;
                }
            }
        }
        EXPECT_EQ(store.pageOfRowid(601), 6); // 600 records on pages 1-6 minus 85 deleted: the 516th
    }
}

// Unordered times take the earliest time at or after the moment.
TEST(TimeSearch, UnorderedTimesFindTheEarliestLaterTime)
{
    TempFolder t;
    const QString path = t.path("u.db");
    execSql(path, "CREATE TABLE DataGrpData(k INTEGER PRIMARY KEY, CollectTime TEXT, v REAL);"
                  "INSERT INTO DataGrpData VALUES(1, '2021-05-06 10:00:00', 1), (2, '2021-05-06 09:00:00', 2),"
                  " (3, '2021-05-06 09:30:00', 3), (4, '2021-05-06 09:30:00', 4);");
    EXPECT_FALSE(scan(path, 2).timesOrdered());
    CDataOperator store;
    open(store, path);
    qint64 rowid = 0;
    ASSERT_EQ(store.findTime("2021-05-06 09:10:00", rowid), CDataOperator::Found);
    EXPECT_EQ(rowid, 3);
    // Told nothing, the store never bisects; the query is the scan's.
    int result = 0;
    EXPECT_EQ(extracted(store, t.path("out.db"), "2021-05-06 09:00:00", "2021-05-06 09:40:00", &result),
              (std::vector<QString>{"2|2021-05-06 09:00:00|2.0", "3|2021-05-06 09:30:00|3.0", "4|2021-05-06 09:30:00|4.0"}));
}

TEST(TimeSearch, ProbesGrowWithTheLogarithmOfTheRecords)
{
    TempFolder t;
    SampleOptions o;
    o.rows = 100000;
    const QString path = t.path("big.db");
    ASSERT_EQ(writeSampleFile(path, o), 0);
    CDataOperator store;
    open(store, path);
    CTimeSearch search(store.db, "DataGrpData", "rowid", "CollectTime");
    const std::optional<qint64> found = search.firstAtOrAfter("2026-01-01 20:00:00");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, 12 * 3600 + 1);
    // log2(100000) is 17: the two ends and a probe per halving.
    EXPECT_LE(search.probes(), 20);
}
