// Excursions over a whole file (CExcursionSearch) against an independent
// reading of every record, with and without the overview's buckets to
// skip by.
#include "common/ExcursionFixture.h"
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/CExcursionSearch.h"
#include "store/CTrendScan.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Opens the file through the store with pages of 100 rows and builds the source every search here
// reads from; a failed open is recorded by EXPECT_EQ but a source is still returned, so the
// assertions after it show the failure.
TrendSource sourceOf(const QString& path)
{
    CDataOperator store;
    store.setRowsPerPage(100);
    DataFileKind kind = UnknownFile;
    EXPECT_EQ(store.openDataFile(path, kind), 0);
    return TrendSource::of(store);
}

// Each excursion becomes one line from the fixture's excursionCsvLine, so a search's results
// compare with independentExcursions' output as string lists, order included.
QStringList csvOf(const std::vector<Excursion>& excursions)
{
    QStringList lines;
    for (const Excursion& e : excursions)
        lines << excursionCsvLine(e);
    return lines;
}

} // namespace

TEST(ExcursionSearch, AgreesWithEveryRecordReadInTurn)
{
    TempFolder t;
    const struct {
        const char* name;
        bool milliseconds;
        int intervalMs;
        ExcursionQuery query;
    } cases[] = {
        {"above", false, 1000, {"Value1", 80.0, {}, 0, {}, {}}},
        {"below", false, 1000, {"Value1", {}, 10.0, 0, {}, {}}},
        {"both sides", false, 1000, {"Value1", 80.0, 10.0, 0, {}, {}}},
        {"at least two seconds", false, 1000, {"Value1", 80.0, 10.0, 2000, {}, {}}},
        {"time range cuts runs", false, 1000, {"Value1", 80.0, 10.0, 0, "2026-01-01 08:00:02", "2026-01-01 08:02:00"}},
        {"nothing beyond", false, 1000, {"Value1", 100.0, -1.0, 0, {}, {}}},
        {"text column", false, 1000, {"Value2", 80.0, 10.0, 0, {}, {}}},
        {"text column below", false, 1000, {"Value2", {}, 10.0, 0, {}, {}}},
        {"milliseconds", true, 500, {"Value1", 80.0, 10.0, 1500, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name depends only on the layout, so cases that share a layout reuse the file the
        // first of them wrote.
        const QString path = t.path(QStringLiteral("%1-%2.db").arg(c.milliseconds).arg(c.intervalMs));
        if (!QFile::exists(path))
            writeExcursionFile(path, c.milliseconds, c.intervalMs);
        // The expected lines come from the fixture's own reading of every record, not from
        // CExcursionSearch.
        const QStringList expected = independentExcursions(path, c.query, c.milliseconds);
        ExcursionLimits limits;
        limits.column = c.query.column;
        limits.above = c.query.above;
        limits.below = c.query.below;
        limits.minMilliseconds = c.query.minMilliseconds;
        // An empty bound is never passed to the limits, so that side of the time range is left as
        // ExcursionLimits has it.
        if (!c.query.from.isEmpty())
            limits.from = CExcursionSearch::wallMilliseconds(c.query.from);
        if (!c.query.to.isEmpty())
            limits.to = *CExcursionSearch::wallMilliseconds(c.query.to) + 999;
        const TrendSource source = sourceOf(path);

        CExcursionSearch whole(source, limits);
        ASSERT_EQ(whole.run(), CExcursionSearch::Found) << whole.errorText().toStdString();
        EXPECT_EQ(csvOf(whole.excursions()), expected);

        // Buckets of 7, 43 and 300 records: stretches skipped between runs,
        // runs that cross a bucket's edge, one bucket for everything.
        for (const int wanted : {43, 7, 1}) {
            SCOPED_TRACE(wanted);
            // A fresh scan for each bucket count; it must report Scanned before its buckets are
            // handed to the search.
            CTrendScan scan(source);
            ASSERT_EQ(scan.run(wanted, 0), CTrendScan::Scanned);
            CExcursionSearch skipping(source, limits);
            ASSERT_EQ(skipping.run(&scan.buckets()), CExcursionSearch::Found);
            EXPECT_EQ(csvOf(skipping.excursions()), expected);
        }
    }
}

TEST(ExcursionSearch, FixtureHoldsTheAwkwardRuns)
{
    // The independent reading sees what the fixture means to hold, so the
    // comparison above is not between two equal mistakes.
    TempFolder t;
    writeExcursionFile(t.path("f.db"));
    ExcursionQuery q;
    q.above = 80;
    q.below = 10;
    // In each line the fourth field equals the seconds between the two times, e.g. 08:01:39 to
    // 08:02:19 gives 40.
    EXPECT_EQ(independentExcursions(t.path("f.db"), q, false),
              (QStringList{"above,2026-01-01 08:00:00,2026-01-01 08:00:02,2,95.0,3",
                           "above,2026-01-01 08:00:09,2026-01-01 08:00:09,0,85.0,1",
                           "above,2026-01-01 08:00:19,2026-01-01 08:00:20,1,90.0,2",
                           "above,2026-01-01 08:00:22,2026-01-01 08:00:24,2,90.0,3",
                           "above,2026-01-01 08:00:28,2026-01-01 08:00:28,0,99.0,1",
                           "above,2026-01-01 08:00:30,2026-01-01 08:00:32,2,92abc,3",
                           "below,2026-01-01 08:00:39,2026-01-01 08:00:44,5,abc,6",
                           "above,2026-01-01 08:00:49,2026-01-01 08:00:51,2,95.0,3",
                           "below,2026-01-01 08:00:52,2026-01-01 08:00:52,0,2.0,1",
                           "above,2026-01-01 08:00:59,2026-01-01 08:01:01,2,95.0,2",
                           "above,2026-01-01 08:01:39,2026-01-01 08:02:19,40,99.5,41",
                           "above,2026-01-01 08:02:29,2026-01-01 08:02:29,0,88.0,1",
                           "above,2026-01-01 08:04:57,2026-01-01 08:04:59,2,99.0,3"}));
}

TEST(ExcursionSearch, CancelledAndUnknownColumn)
{
    TempFolder t;
    writeExcursionFile(t.path("f.db"));
    const TrendSource source = sourceOf(t.path("f.db"));
    ExcursionLimits limits;
    limits.column = "Value1";
    limits.above = 80;
    // cancel() before run() makes run() return Cancelled; the same limits, with only the column
    // renamed, give NoSuchColumn.
    CExcursionSearch cancelled(source, limits);
    cancelled.cancel();
    EXPECT_EQ(cancelled.run(), CExcursionSearch::Cancelled);
    limits.column = "Nope";
    CExcursionSearch unknown(source, limits);
    EXPECT_EQ(unknown.run(), CExcursionSearch::NoSuchColumn);
}

TEST(ExcursionSearch, WallMilliseconds)
{
    // Texts are read as if in UTC: "1970-01-01 00:00:00" is 0, and "1970-01-02 00:00:01.5" is
    // 86400000 + 1000 + 500 = 86401500, so ".5" counts as 500 ms; earlier dates go negative, and a
    // bad month, missing seconds, trailing text or empty text give no value.
    const struct {
        const char* text;
        std::optional<qint64> ms;
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1970-01-02 00:00:01.5", 86401500},
        {"2024-02-29 12:00:00.123", 1709208000123},
        {"1969-12-31 23:59:59", -1000},
        {"2024-13-01 00:00:00", {}},
        {"2024-01-01 00:00", {}},
        {"2024-01-01 00:00:00x", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CExcursionSearch::wallMilliseconds(QString::fromLatin1(c.text)), c.ms) << c.text;
}
