// Each figure of the alarm analysis on a small file whose answer is known
// by construction, in both storages of the times.
#include "AlarmFixture.h"
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Runs `check` on the alarms written with text times and with
// millisecond times: the figures must not depend on the storage.
template <typename Check>
void inBothStorages(const std::vector<FixtureAlarm>& alarms, Check check)
{
    for (const bool milliseconds : {false, true}) {
        SCOPED_TRACE(milliseconds ? "millisecond times" : "text times");
        TempFolder t;
        const QString path = t.path(QStringLiteral("alarms.db"));
        writeAlarmFile(path, alarms, milliseconds);
        check(alarmFigures(path));
    }
}

TEST(AlarmDefinitions, FloodsAndIntervals)
{
    // 11 raises in the interval from 08:00, 10 in the one from 08:10 (a
    // flood needs more than 10), none from 08:20 to 08:50, one at 09:05.
    std::vector<FixtureAlarm> alarms;
    static const char* const first[] = {"2026-03-01 08:00:00", "2026-03-01 08:01:00", "2026-03-01 08:02:00",
                                        "2026-03-01 08:03:00", "2026-03-01 08:04:00", "2026-03-01 08:05:00",
                                        "2026-03-01 08:06:00", "2026-03-01 08:07:00", "2026-03-01 08:08:00",
                                        "2026-03-01 08:09:00", "2026-03-01 08:09:59"};
    static const char* const second[] = {"2026-03-01 08:10:00", "2026-03-01 08:11:00", "2026-03-01 08:12:00",
                                         "2026-03-01 08:13:00", "2026-03-01 08:14:00", "2026-03-01 08:15:00",
                                         "2026-03-01 08:16:00", "2026-03-01 08:17:00", "2026-03-01 08:18:00",
                                         "2026-03-01 08:19:59"};
    for (const char* raise : first)
        alarms.push_back({raise, "A", "2026-03-01 10:00:00"});
    for (const char* raise : second)
        alarms.push_back({raise, "B", "2026-03-01 10:00:00"});
    alarms.push_back({"2026-03-01 09:05:00", "C", "2026-03-01 10:00:00"});
    inBothStorages(alarms, [](const AlarmFigures& f) {
        EXPECT_EQ(f.total, 22);
        EXPECT_EQ(f.intervals, 7); // 08:00, 08:10, ... 09:00
        EXPECT_EQ(f.per10minAverage, 22.0 / 7.0);
        EXPECT_EQ(f.per10minMax, 11);
        EXPECT_EQ(f.floodIntervals, 1);
        EXPECT_EQ(f.floodPercent, 100.0 * 1 / 7);
        ASSERT_EQ(f.raisesPer10Minutes.size(), 3u);
        EXPECT_EQ(f.raisesPer10Minutes[0].start, clockSeconds("2026-03-01 08:00:00"));
        EXPECT_EQ(f.raisesPer10Minutes[0].raises, 11);
        EXPECT_EQ(f.raisesPer10Minutes[0].first.key, 1);
        EXPECT_EQ(f.raisesPer10Minutes[1].raises, 10);
        EXPECT_EQ(f.raisesPer10Minutes[1].first.key, 12);
        EXPECT_EQ(f.raisesPer10Minutes[2].start, clockSeconds("2026-03-01 09:00:00"));
        EXPECT_EQ(f.firstRaise, clockSeconds("2026-03-01 08:00:00"));
        EXPECT_EQ(f.lastRaise, clockSeconds("2026-03-01 09:05:00"));
    });
}

TEST(AlarmDefinitions, TopTenBreaksTiesByIdText)
{
    // Twelve IDs: "10" raised 5 times, "9" 4 times, then ten IDs twice
    // each, of which only the eight lowest as text make the top ten.
    std::vector<FixtureAlarm> alarms;
    const auto raise = [&alarms](const char* id, int times) {
        for (int i = 0; i < times; ++i)
            alarms.push_back({"2026-03-01 08:00:00", id, "2026-03-01 08:01:00"});
    };
    raise("9", 4);
    raise("10", 5);
    for (const char* id : {"K", "J", "I", "H", "G", "F", "E", "D", "C", "B"})
        raise(id, 2);
    inBothStorages(alarms, [](const AlarmFigures& f) {
        ASSERT_EQ(f.top10.size(), 10u);
        QStringList ids;
        for (const AlarmIdCount& id : f.top10)
            ids << QStringLiteral("%1:%2").arg(id.id).arg(id.raises);
        EXPECT_EQ(ids.join(u' '), "10:5 9:4 B:2 C:2 D:2 E:2 F:2 G:2 H:2 I:2");
        EXPECT_EQ(f.top10Percent, 100.0 * 25 / 29);
        EXPECT_EQ(f.distinctIds, 12);
        // The record to open for a top-10 row: the ID's first raise.
        EXPECT_EQ(f.top10[0].first.key, 5);
        EXPECT_EQ(f.top10[1].first.key, 1);
    });
}

TEST(AlarmDefinitions, ChatteringIsAThirdRaiseWithin60Seconds)
{
    // "C60": three raises in exactly 60 s. "C61": three in 61 s. "C2": two
    // within a second, then a third a minute later. "Z" chatters twice
    // over: every raise after the second comes within 60 s of the one two
    // before it. Millisecond parts are dropped before the difference.
    inBothStorages(
        {
            {"2026-03-01 08:00:00.999", "C60", "2026-03-01 08:05:00"},
            {"2026-03-01 08:00:30", "C60", "2026-03-01 08:05:00"},
            {"2026-03-01 08:01:00.001", "C60", "2026-03-01 08:05:00"},
            {"2026-03-01 09:00:00", "C61", "2026-03-01 09:05:00"},
            {"2026-03-01 09:00:30", "C61", "2026-03-01 09:05:00"},
            {"2026-03-01 09:01:01", "C61", "2026-03-01 09:05:00"},
            {"2026-03-01 10:00:00", "C2", "2026-03-01 10:05:00"},
            {"2026-03-01 10:00:00", "C2", "2026-03-01 10:05:00"},
            {"2026-03-01 10:01:01", "C2", "2026-03-01 10:05:00"},
            {"2026-03-01 11:00:00", "Z", "2026-03-01 11:05:00"},
            {"2026-03-01 11:00:10", "Z", "2026-03-01 11:05:00"},
            {"2026-03-01 11:00:20", "Z", "2026-03-01 11:05:00"},
            {"2026-03-01 11:00:30", "Z", "2026-03-01 11:05:00"},
        },
        [](const AlarmFigures& f) {
            EXPECT_EQ(f.chatteringIds, QStringList({"C60", "Z"}));
            ASSERT_EQ(f.chattering.size(), 2u);
            EXPECT_EQ(f.chattering[0].chatteringRaises, 1);
            EXPECT_EQ(f.chattering[0].firstBurst.key, 1);
            EXPECT_EQ(f.chattering[1].chatteringRaises, 2);
            EXPECT_EQ(f.chattering[1].firstBurst.key, 10);
        });
}

TEST(AlarmDefinitions, ChatteringOfRaisesOutOfTimeOrder)
{
    // The table's order is not the time order: the same bursts, shuffled.
    for (const bool milliseconds : {false, true}) {
        SCOPED_TRACE(milliseconds);
        TempFolder t;
        const QString path = t.path(QStringLiteral("alarms.db"));
        writeAlarmFile(path,
                       {
                           {"2026-03-01 08:01:00", "C60", "2026-03-01 08:05:00"},
                           {"2026-03-01 09:01:01", "C61", "2026-03-01 09:05:00"},
                           {"2026-03-01 08:00:00", "C60", "2026-03-01 08:05:00"},
                           {"2026-03-01 09:00:00", "C61", "2026-03-01 09:05:00"},
                           {"2026-03-01 08:00:30", "C60", "2026-03-01 08:05:00"},
                           {"2026-03-01 09:00:30", "C61", "2026-03-01 09:05:00"},
                           {"2026-03-01 07:55:00", "X", "2026-03-01 07:56:00"},
                       },
                       milliseconds);
        const AlarmFigures f = alarmFigures(path);
        EXPECT_EQ(f.chatteringIds, QStringList({"C60"}));
        ASSERT_EQ(f.chattering.size(), 1u);
        EXPECT_EQ(f.chattering[0].firstBurst.key, 3);
        EXPECT_EQ(f.chattering[0].firstBurst.raised, clockSeconds("2026-03-01 08:00:00"));
        // The intervals for the chart in time order, whatever the table's.
        ASSERT_EQ(f.raisesPer10Minutes.size(), 3u);
        EXPECT_EQ(f.raisesPer10Minutes[0].start, clockSeconds("2026-03-01 07:50:00"));
        EXPECT_EQ(f.raisesPer10Minutes[0].first.key, 7);
        EXPECT_EQ(f.raisesPer10Minutes[1].raises, 3);
        EXPECT_EQ(f.raisesPer10Minutes[1].first.key, 1);
        EXPECT_EQ(f.raisesPer10Minutes[2].start, clockSeconds("2026-03-01 09:00:00"));
        EXPECT_EQ(f.intervals, 8);
    }
}

TEST(AlarmDefinitions, StandingAlarmsAreActiveOverADay)
{
    // The latest raise is 2026-03-02 08:00:01. Standing: recovered after
    // 24 h and a second; never recovered, raised 24 h and a second before
    // the latest raise. Not standing: recovered after exactly 24 h; never
    // recovered, raised exactly 24 h before the latest; recovered after a
    // minute.
    inBothStorages(
        {
            {"2026-03-01 08:00:00", "LONG", "2026-03-02 08:00:01"},
            {"2026-03-01 08:00:00", "DAY", "2026-03-02 08:00:00"},
            {"2026-03-01 08:00:00", "OPEN"},
            {"2026-03-01 08:00:01", "OPENDAY"},
            {"2026-03-01 08:00:01", "OPENDAY"},
            {"2026-03-02 08:00:01", "LAST", "2026-03-02 08:01:01"},
        },
        [](const AlarmFigures& f) {
            EXPECT_EQ(f.standing, 2);
            EXPECT_EQ(f.neverRecovered, 3);
            ASSERT_EQ(f.standingAlarms.size(), 2u);
            EXPECT_EQ(f.standingAlarms[0].id, "LONG");
            EXPECT_EQ(f.standingAlarms[0].activeSeconds, 86401);
            EXPECT_TRUE(f.standingAlarms[0].recovered);
            EXPECT_EQ(f.standingAlarms[1].id, "OPEN");
            EXPECT_EQ(f.standingAlarms[1].activeSeconds, 86401);
            EXPECT_FALSE(f.standingAlarms[1].recovered);
            EXPECT_EQ(f.standingAlarms[1].record.key, 3);
            EXPECT_EQ(f.standingAlarms[1].neverRecovered, 1);
        });
}

TEST(AlarmDefinitions, StandingCountsTheLatestRaiseOfTheRangeAndFile)
{
    // A never-recovered alarm whose standing depends on raises read after
    // it: at 08:00 it is pending; the raise two days later decides it.
    TempFolder t;
    const QString path = t.path(QStringLiteral("alarms.db"));
    writeAlarmFile(path, {
                             {"2026-03-01 08:00:00", "OPEN"},
                             {"2026-03-01 09:00:00", "X", "2026-03-01 09:00:05"},
                             {"2026-03-03 08:00:00", "X", "2026-03-03 08:00:05"},
                         });
    EXPECT_EQ(alarmFigures(path).standing, 1);
    // Within a range that ends before the late raise, it does not stand.
    ClockRange range;
    range.to = clockSeconds("2026-03-02 00:00:00");
    const AlarmFigures inRange = alarmFigures(path, range);
    EXPECT_EQ(inRange.total, 2);
    EXPECT_EQ(inRange.standing, 0);
    EXPECT_EQ(inRange.outsideRange, 1);
}

TEST(AlarmDefinitions, AcknowledgementTimesByNearestRank)
{
    // Acknowledged after 30, 10, 20 and 40 s (milliseconds dropped first:
    // 08:00:00.900 to 08:00:10.100 is 10 s), two alarms never acknowledged.
    // Nearest rank of 4: the median is the 2nd, the 90th percentile the 4th.
    inBothStorages(
        {
            {"2026-03-01 08:00:00", "A", "2026-03-01 08:05:00", "2026-03-01 08:00:30"},
            {"2026-03-01 08:00:00.900", "B", "2026-03-01 08:05:00", "2026-03-01 08:00:10.100"},
            {"2026-03-01 08:00:00", "C", "2026-03-01 08:05:00"},
            {"2026-03-01 08:00:00", "D", "2026-03-01 08:05:00", "2026-03-01 08:00:20"},
            {"2026-03-01 08:00:00", "E", "2026-03-01 08:05:00"},
            {"2026-03-01 08:00:00", "F", "2026-03-01 08:05:00", "2026-03-01 08:00:40"},
        },
        [](const AlarmFigures& f) {
            EXPECT_EQ(f.acknowledged, 4);
            EXPECT_EQ(f.ackMedianSeconds, 20);
            EXPECT_EQ(f.ackP90Seconds, 40);
            EXPECT_TRUE(f.hasSideTable);
        });
    // Three: the median is the 2nd, the 90th percentile the 3rd. A delay of
    // two days counts as it is.
    inBothStorages(
        {
            {"2026-03-01 08:00:00", "A", "2026-03-01 08:05:00", "2026-03-03 08:00:00"},
            {"2026-03-01 08:00:00", "B", "2026-03-01 08:05:00", "2026-03-01 08:00:05"},
            {"2026-03-01 08:00:00", "C", "2026-03-01 08:05:00", "2026-03-01 08:00:07"},
        },
        [](const AlarmFigures& f) {
            EXPECT_EQ(f.ackMedianSeconds, 7);
            EXPECT_EQ(f.ackP90Seconds, 172800);
        });
}

TEST(AlarmDefinitions, NoAcknowledgementWithoutSideTableOrRows)
{
    TempFolder t;
    const QString path = t.path(QStringLiteral("alarms.db"));
    writeAlarmFile(path, {{"2026-03-01 08:00:00", "A", "2026-03-01 08:05:00"},
                          {"2026-03-01 08:00:00", "B", "2026-03-01 08:05:00"}});
    const AlarmFigures rowless = alarmFigures(path);
    EXPECT_TRUE(rowless.hasSideTable);
    EXPECT_FALSE(rowless.ackMedianSeconds.has_value());
    EXPECT_FALSE(rowless.ackP90Seconds.has_value());

    // Neither a side table nor alarm texts: still an alarm file, and every
    // figure but the acknowledgements is there.
    execSql(path, QStringLiteral("DROP TABLE AlarmTableSideTable; DROP TABLE AlarmTextTable;"));
    const AlarmFigures bare = alarmFigures(path);
    EXPECT_FALSE(bare.hasSideTable);
    EXPECT_EQ(bare.total, 2);
    EXPECT_EQ(bare.top10.size(), 2u);
    EXPECT_FALSE(bare.ackMedianSeconds.has_value());
}

TEST(AlarmDefinitions, RangeCountsOnlyRaisesInside)
{
    TempFolder t;
    const QString path = t.path(QStringLiteral("alarms.db"));
    writeAlarmFile(path, {
                             {"2026-03-01 07:59:59", "A", "2026-03-01 08:05:00", "2026-03-01 08:00:10"},
                             {"2026-03-01 08:00:00", "A", "2026-03-01 08:05:00", "2026-03-01 08:00:10"},
                             {"2026-03-01 08:30:00", "B", "2026-03-01 08:35:00"},
                             {"2026-03-01 09:00:00", "C", "2026-03-01 09:05:00", "2026-03-01 09:01:00"},
                             {"2026-03-01 09:00:01", "C", "2026-03-01 09:05:00"},
                         });
    ClockRange range;
    range.from = clockSeconds("2026-03-01 08:00:00");
    range.to = clockSeconds("2026-03-01 09:00:00");
    const AlarmFigures f = alarmFigures(path, range);
    EXPECT_EQ(f.total, 3);
    EXPECT_EQ(f.outsideRange, 2);
    EXPECT_EQ(f.intervals, 7);
    EXPECT_EQ(f.firstRaise, clockSeconds("2026-03-01 08:00:00"));
    EXPECT_EQ(f.acknowledged, 2);
    EXPECT_EQ(f.ackMedianSeconds, 10);
    EXPECT_EQ(f.ackP90Seconds, 60);
}

TEST(AlarmDefinitions, DamagedAndEmptyTimeCellsAreSkippedAndCounted)
{
    inBothStorages(
        {
            {"2026-03-01 08:00:00", "A", "2026-03-01 08:05:00", "2026-03-01 08:00:10"},
            {nullptr, "B", "2026-03-01 08:05:00"},
            {"", "B", "2026-03-01 08:05:00"},
            {"2026-02-29 08:00:00", "B", "2026-03-01 08:05:00"}, // no such day in 2026
            {"yesterday", "B", "2026-03-01 08:05:00"},
            {"2026-03-01 08:00:00 and more", "B"},
            {"2026-03-01 08:00:01", "C", "soon"},
            {"2026-03-01 08:00:02", "D", "", "later"},
            {"2026-03-01 08:00:03", "E", "2026-03-01 08:05:00", ""},
            {"2026-03-03 08:00:03", "F", "2026-03-03 08:05:00"},
        },
        [](const AlarmFigures& f) {
            EXPECT_EQ(f.total, 5);
            EXPECT_EQ(f.skipped.raiseEmpty, 2);
            EXPECT_EQ(f.skipped.raiseDamaged, 3);
            EXPECT_EQ(f.skipped.recoverDamaged, 1);
            EXPECT_EQ(f.skipped.acknowledgeDamaged, 1);
            EXPECT_EQ(f.skipped.acknowledgeEmpty, 1);
            EXPECT_EQ(f.top10.size(), 5u);
            // D's empty recover time is "never recovered" and stands; C's
            // damaged one may or may not have, and is left out.
            EXPECT_EQ(f.neverRecovered, 1);
            EXPECT_EQ(f.standing, 1);
            EXPECT_EQ(f.acknowledged, 1);
            EXPECT_EQ(f.ackMedianSeconds, 10);
        });
}

TEST(AlarmDefinitions, TablesKeyedOtherwiseJoinAcknowledgementsByKey)
{
    // Keys stored as text and a side table without a primary key, holding
    // two rows for one key (the first counts) and a row for no alarm: the
    // tables are read in key order that SQLite sorts.
    TempFolder t;
    const QString path = t.path(QStringLiteral("alarms.db"));
    execSql(path, QStringLiteral(
                      "CREATE TABLE AlarmTable(AlarmNo TEXT, AlarmGroup, TriggerTime, AlarmID, AlarmState, "
                      "RecoverTime, AlarmValue);"
                      "CREATE TABLE AlarmTableSideTable(AlarmNo TEXT, ConfirmTime TEXT, Operator TEXT);"
                      "INSERT INTO AlarmTable VALUES('10', 0, '2026-03-01 08:00:00', 'A', 0, '2026-03-01 08:01:00', 0);"
                      "INSERT INTO AlarmTable VALUES('9', 0, '2026-03-01 08:00:00', 'B', 0, '2026-03-01 08:01:00', 0);"
                      "INSERT INTO AlarmTable VALUES('11', 0, '2026-03-01 08:00:00', 'C', 0, '2026-03-01 08:01:00', 0);"
                      "INSERT INTO AlarmTableSideTable VALUES('11', '2026-03-01 08:00:30', 'x');"
                      "INSERT INTO AlarmTableSideTable VALUES('5', '2026-03-01 09:00:00', 'x');"
                      "INSERT INTO AlarmTableSideTable VALUES('10', '2026-03-01 08:00:10', 'x');"
                      "INSERT INTO AlarmTableSideTable VALUES('10', '2026-03-01 08:00:50', 'x');"));
    const AlarmFigures f = alarmFigures(path);
    EXPECT_EQ(f.total, 3);
    EXPECT_EQ(f.acknowledged, 2);
    EXPECT_EQ(f.ackMedianSeconds, 10);
    EXPECT_EQ(f.ackP90Seconds, 30);
    ASSERT_EQ(f.top10.size(), 3u);
    EXPECT_EQ(f.top10[0].first.key, 10);
    EXPECT_TRUE(f.top10[0].first.rowid.has_value());
}

TEST(AlarmDefinitions, FailuresSayWhy)
{
    TempFolder t;
    const QString empty = t.path(QStringLiteral("unreadable.db"));
    writeAlarmFile(empty, {{"never", "A"}, {nullptr, "B"}});
    const QString outside = t.path(QStringLiteral("outside.db"));
    writeAlarmFile(outside, {{"2026-03-01 08:00:00", "A"}});
    const QString narrow = t.path(QStringLiteral("narrow.db"));
    execSql(narrow, QStringLiteral("CREATE TABLE AlarmTable(AlarmNo INTEGER PRIMARY KEY, TriggerTime, AlarmID);"
                                   "INSERT INTO AlarmTable VALUES(1, '2026-03-01 08:00:00', 'A');"));
    ClockRange later;
    later.from = clockSeconds("2026-03-02 00:00:00");
    const struct {
        QString path;
        ClockRange range;
        ResultCode code;
    } cases[] = {
        {empty, {}, ResultCode::NoRecords},
        {outside, later, ResultCode::NoneInRange},
        {narrow, {}, ResultCode::BadInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        AlarmFigures f;
        const Result result = analyseAlarms(c.path, f, c.range);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.file, c.path);
        EXPECT_FALSE(result.cause.isEmpty());
    }
}

TEST(AlarmDefinitions, ProgressOrAnotherThreadStopsThePass)
{
    TempFolder t;
    const QString path = t.path(QStringLiteral("alarms.db"));
    writeAlarmFile(path, {{"2026-03-01 08:00:00", "A"}});
    AlarmFigures f;
    EXPECT_EQ(analyseAlarms(path, f, {}, [](qint64) { return false; }).code, ResultCode::Cancelled);

    // A window's worker runs the pass; the window cancels it from its own
    // thread while the pass is between two chunks.
    const QString large = t.path(QStringLiteral("large.db"));
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = 40000;
    o.realisticAlarms = true;
    ASSERT_EQ(writeSampleFile(large, o), 0);
    CDataOperator store;
    store.shapeOnly = true;
    store.readOnly = true;
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(large, kind), CDataOperator::Opened);
    CAlarmAnalysis analysis(PassSource::of(store));
    std::promise<void> progressed;
    std::promise<void> cancelled;
    std::future<void> cancelSent = cancelled.get_future();
    bool first = true;
    std::thread worker([&] {
        const Result result = analysis.run([&](qint64) {
            if (first) {
                first = false;
                progressed.set_value();
                cancelSent.wait();
            }
            return true;
        });
        EXPECT_EQ(result.code, ResultCode::Cancelled);
    });
    progressed.get_future().wait();
    analysis.cancel();
    cancelled.set_value();
    worker.join();
}

} // namespace
