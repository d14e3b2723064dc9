// A file's record at or before a moment (CMomentSearch), by bisection and
// by its pass, against the answer SQL gives.
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/CMomentSearch.h"
#include "store/SampleGenerator.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

CMomentSearch::Source sourceOf(const QString& path)
{
    CDataOperator store;
    store.setRowsPerPage(100);
    DataFileKind kind = UnknownFile;
    EXPECT_EQ(store.openDataFile(path, kind), 0);
    return CMomentSearch::Source::of(store);
}

// 100 records a second apart from 08:00:00 (local), every seventh deleted.
QString gappedFile(const TempFolder& t, bool milliseconds)
{
    const QString path = t.path(milliseconds ? "gaps-ms.db" : "gaps.db");
    SampleOptions o;
    o.rows = 100;
    o.numericTime = milliseconds;
    EXPECT_EQ(writeSampleFile(path, o), 0);
    execSql(path, "DELETE FROM DataGrpData WHERE RecordNo % 7 = 0");
    return path;
}

} // namespace

TEST(MomentSearch, RecordAtOrBeforeAMoment)
{
    TempFolder t;
    const struct {
        const char* moment;
        std::optional<qint64> rowid; // none: the file does not span it
    } cases[] = {
        {"2026-01-01 08:00:00", 1},        // the first record
        {"2026-01-01 07:59:59", {}},       // before the file
        {"2026-01-01 08:00:10.500", 11},   // between two records
        {"2026-01-01 08:00:06", 6},        // record 7 is deleted: its neighbour before
        {"2026-01-01 08:00:06.999", 6},
        {"2026-01-01 08:01:39", 100},      // the last record
        {"2026-01-01 08:01:37.5", 97},     // 98 is deleted
        {"2026-01-01 08:01:39.001", {}},   // after the file
        {"2027-01-01 00:00:00", {}},
    };
    for (const bool milliseconds : {false, true}) {
        const CMomentSearch::Source source = sourceOf(gappedFile(t, milliseconds));
        for (const auto& c : cases) {
            for (const bool ordered : {true, false}) {
                SCOPED_TRACE(::testing::Message() << c.moment << (ordered ? " bisection" : " pass")
                                                  << (milliseconds ? " ms" : ""));
                CMomentSearch search(source);
                const CMomentSearch::Result result = search.run(QString::fromLatin1(c.moment), ordered);
                if (c.rowid) {
                    ASSERT_EQ(result, CMomentSearch::Found) << search.errorText().toStdString();
                    EXPECT_EQ(search.rowid(), *c.rowid);
                } else {
                    EXPECT_EQ(result, CMomentSearch::OutsideSpan);
                }
            }
        }
    }
}

TEST(MomentSearch, UnorderedTimesTakeTheLatestAtOrBefore)
{
    // Times out of order (a clock set back): the pass finds the latest
    // time not after the moment wherever it lies, as SQL does.
    TempFolder t;
    const QString path = t.path("unordered.db");
    SampleOptions o;
    o.rows = 50;
    ASSERT_EQ(writeSampleFile(path, o), 0);
    execSql(path, "UPDATE DataGrpData SET CollectTime = '2026-01-01 07:00:00' WHERE RecordNo = 40;"
                  "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:00:20.5' WHERE RecordNo = 3;");
    const CMomentSearch::Source source = sourceOf(path);
    for (const char* moment : {"2026-01-01 08:00:20.7", "2026-01-01 07:30:00", "2026-01-01 08:00:45", "2026-01-01 06:00:00"}) {
        SCOPED_TRACE(moment);
        const std::vector<QString> expected = queryRows(
            path, QStringLiteral("SELECT rowid FROM DataGrpData WHERE CollectTime <= '%1' ORDER BY CollectTime DESC, "
                                 "rowid DESC LIMIT 1")
                      .arg(moment));
        CMomentSearch search(source);
        const CMomentSearch::Result result = search.run(QString::fromLatin1(moment), false);
        if (expected.empty()) {
            EXPECT_EQ(result, CMomentSearch::OutsideSpan);
        } else {
            ASSERT_EQ(result, CMomentSearch::Found);
            EXPECT_EQ(QString::number(search.rowid()), expected.front());
        }
    }
}
