/*
 * Runs the command-line tool as a child process through runCli and checks its exit code, standard
 * output and standard error for the info, version, query, cache, trend and sample commands. Each
 * test builds its input with the tool's own sample command inside a TempFolder, and ASSERT stops
 * the test if that step fails. Exit code 0 means success, 1 means a file or its data cannot serve,
 * and 2 means a wrong command line. Some tests also read or change the files directly through
 * queryRows and execSql, so the expected result does not come from the tool itself.
 */
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(Cli, InfoOfEachKind)
{
    TempFolder t;
    // The sample kind decides the table and the columns that info reports. This file is written
    // with --ulltime and --numeric-time, and the expected info output for it reads time:
    // milliseconds.
    ASSERT_EQ(runCli({"sample", "samples", t.path("s.db"), "--rows", "2500", "--ulltime", "--numeric-time"}).exitCode, 0);
    const CliResult info = runCli({"info", t.path("s.db"), "--rows-per-page", "1000"});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    // The page count is the row count divided by the page size, rounded up: 2500 rows at 1000 per
    // page fill two whole pages and leave 500 rows for a third, so pages: 3.
    EXPECT_EQ(info.out, "kind: SampleData\n"
                        "table: DataGrpData\n"
                        "columns: RecordNo,CollectTime,Value1,Value2,Value3,Value4\n"
                        "records: 2500\n"
                        "pages: 3\n"
                        "time: milliseconds\n");
    ASSERT_EQ(runCli({"sample", "alarms", t.path("a.db"), "--rows", "10"}).exitCode, 0);
    const CliResult alarms = runCli({"info", t.path("a.db")});
    // The columns the grid shows and the CSV header names, the side
    // table's included.
    EXPECT_TRUE(alarms.out.startsWith("kind: AlarmData\ntable: AlarmTable\n"
                                      "columns: AlarmNo,AlarmGroup,TriggerTime,AlarmID,AlarmState,RecoverTime,"
                                      "AlarmValue,ConfirmTime,Operator\n"))
        << alarms.out.toStdString();
    ASSERT_EQ(runCli({"sample", "oplog", t.path("o.db")}).exitCode, 0);
    EXPECT_TRUE(runCli({"info", t.path("o.db")}).out.startsWith("kind: OperationLog\n"));
    // --columns 2 limits the sample to two value columns, so info lists only Value1 and Value2
    // after RecordNo and CollectTime.
    ASSERT_EQ(runCli({"sample", "samples", t.path("f.db"), "--rows", "10", "--columns", "2", "--values", "float32"}).exitCode, 0);
    EXPECT_TRUE(runCli({"info", t.path("f.db")}).out.contains("columns: RecordNo,CollectTime,Value1,Value2\n"));
}

TEST(Cli, VersionCarriesTheLicenceNotice)
{
    const CliResult r = runCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("vantrel-cli ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("GPL-3.0-or-later")) << r.out.toStdString();
    // The version text ends after exactly two newline characters.
    EXPECT_EQ(r.out.count('\n'), 2);
}

TEST(Cli, FailuresAndUsage)
{
    TempFolder t;
    writeAll(t.path("text.db"), "hello");
    // Each case gives an argument list, the expected exit code and a piece of text that must
    // appear in standard error. s.db is never created in this folder. So the --rows-per-page cases
    // get exit 2 only because the option is checked before the file is opened; a missing file
    // would give exit 1.
    const struct {
        QStringList args;
        int exitCode;
        const char* errorPart;
    } cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"info"}, 2, "usage"},
        {{"info", t.path("s.db"), "--rows-per-page", "0"}, 2, "--rows-per-page"},
        // A page is held whole: 2147483647 rows aborted for want of memory
        // and a page count overflowed to "pages: 0".
        {{"info", t.path("s.db"), "--rows-per-page", "100001"}, 2, "--rows-per-page takes a number from 1 to 100000"},
        {{"export", t.path("s.db"), "-", "--rows-per-page", "2147483647"}, 2, "--rows-per-page takes a number from 1 to 100000"},
        {{"export", t.path("s.db"), "-", "--rows-per-page"}, 2, "--rows-per-page"},
        {{"pdf", t.path("s.db"), t.path("s.pdf"), "--rows-per-page", "1000000000"}, 2, "--rows-per-page"},
        {{"info", t.path("missing.db")}, 1, "missing.db: no such file"},
        {{"info", t.path("text.db")}, 1, "text.db: not a data-record file"},
        {{"info", t.root()}, 1, "is a folder"},
        {{"query", t.path("text.db"), "2026-01-01", "2026-01-02"}, 2, "START and END"},
        {{"query", t.path("text.db"), "2026-01-02 00:00:00", "2026-01-01 00:00:00"}, 2, "START lies after END"},
        {{"sample", "planets", t.path("p.db")}, 2, "unknown sample kind"},
        {{"sample", "samples", t.path("p.db"), "--values", "double"}, 2, "--values takes decimal, float32 or full"},
        {{"sample", "samples", t.path("p.db"), "--columns", "0"}, 2, "--columns takes a number"},
    };
    // For every case standard output stays empty, and standard error may hold at most two line
    // breaks.
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errorPart))) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n') <= 2, true) << "a failure is one line: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(Cli, QueryWritesBesideTheFileUnderAFreeName)
{
    TempFolder t;
    // The base name of the source contains a dot. The output paths checked below still start with
    // the same folder followed by "Line_".
    const QString src = t.path("Line.1.db");
    ASSERT_EQ(runCli({"sample", "samples", src, "--rows", "100"}).exitCode, 0);
    // Both runs ask for the same inclusive range, which holds 10 records of this sample. The
    // second run must get a different free name and must not replace the first file.
    const CliResult a = runCli({"query", src, "2026-01-01 08:00:10", "2026-01-01 08:00:19"});
    const CliResult b = runCli({"query", src, "2026-01-01 08:00:10", "2026-01-01 08:00:19"});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    const QString first = a.out.trimmed();
    const QString second = b.out.trimmed();
    EXPECT_TRUE(first.startsWith(t.path("Line_"))) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(queryRows(first, "SELECT count(*) FROM DataGrpData").front(), "10");
    EXPECT_EQ(queryRows(second, "SELECT count(*) FROM DataGrpData").front(), "10");

    // This range lies before the sample's records, so the run exits 1 and the name given with
    // --out must not be created.
    const CliResult none = runCli({"query", src, "2020-01-01 00:00:00", "2020-01-01 00:00:01", "--out", t.path("n.db")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("no record lies between")) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(t.path("n.db")));

    ASSERT_EQ(runCli({"sample", "alarms", t.path("a.db")}).exitCode, 0);
    // An alarm file is refused with exit 1 for a range that works on sampled data.
    EXPECT_EQ(runCli({"query", t.path("a.db"), "2026-01-01 08:00:10", "2026-01-01 08:00:19"}).exitCode, 1);
}

// query and trend take what the first run learned of a file from the kept
// pass: the same records and lines as a run that reads the whole file, also
// after an out-of-order record was appended (which ends the bisection).
TEST(Cli, QueryAndTrendFromTheKeptPass)
{
    TempFolder t;
    const QString file = t.path("data/line.db");
    QDir().mkpath(t.path("data"));
    QDir().mkpath(t.path("out"));
    ASSERT_EQ(runCli({"sample", "samples", file, "--rows", "3000"}).exitCode, 0);
    // Clearing the cache first makes the first query read the whole file and keep a pass. Later
    // query and trend runs must give the same result as that full read.
    ASSERT_EQ(runCli({"cache", "--clear"}).exitCode, 0);
    const auto records = [](const QString& db) {
        return queryRows(db, "SELECT * FROM DataGrpData ORDER BY rowid");
    };
    // The reference comes from SQLite itself: a text comparison on CollectTime, in rowid order,
    // without the tool.
    const auto expectedRecords = [&] {
        return queryRows(file, "SELECT * FROM DataGrpData WHERE CollectTime BETWEEN '2026-01-01 08:10:00'"
                               " AND '2026-01-01 08:20:00' ORDER BY rowid");
    };
    const auto query = [&](const QString& name) {
        const CliResult run = runCli({"query", file, "2026-01-01 08:10:00", "2026-01-01 08:20:00", "--out",
                                      t.path("out/" + name)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return records(t.path("out/" + name));
    };
    EXPECT_EQ(query("1.db"), expectedRecords());
    EXPECT_EQ(query("2.db"), expectedRecords());
    const CliResult trend = runCli({"trend", file});
    ASSERT_EQ(trend.exitCode, 0);
    // A second trend run, made after a pass was kept, must print the same text as the first.
    EXPECT_EQ(runCli({"trend", file}).out, trend.out);
    // The kept pass lies in the cache folder, nothing beside the file.
    EXPECT_EQ(QDir(t.path("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"line.db"});
    EXPECT_TRUE(runCli({"cache"}).out.contains("passes: 1\n"));

    // The appended record comes last by rowid, but its time falls inside the queried range, out of
    // time order with the records before it.
    execSql(file, "INSERT INTO DataGrpData VALUES (3001, '2026-01-01 08:15:00.5', 1, 2, 3, 4)");
    const std::vector<QString> unordered = query("3.db");
    EXPECT_EQ(unordered, expectedRecords());
    // The range held 601 records before the insert, so the appended record raises the count to 602
    // and must be among them.
    EXPECT_EQ(unordered.size(), 602u);
    const CliResult after = runCli({"trend", file});
    // Each min in the expected tail equals its max (1.0,1.0 for Value1 and so on), so the last
    // bucket holds only record 3001.
    EXPECT_TRUE(after.out.endsWith(",3001,2026-01-01 08:15:00.5,1.0,1.0,2.0,2.0,3.0,3.0,4.0,4.0\n"))
        << after.out.right(200).toStdString();

    const CliResult cleared = runCli({"cache", "--clear"});
    EXPECT_EQ(cleared.exitCode, 0);
    EXPECT_TRUE(cleared.out.contains("passes: 0\n")) << cleared.out.toStdString();
    // The expected folder is built from XDG_CACHE_HOME as this test process sees it, with
    // vantrel/passes appended.
    EXPECT_TRUE(cleared.out.startsWith("folder: " + qEnvironmentVariable("XDG_CACHE_HOME") + "/vantrel/passes\n"));
    EXPECT_EQ(runCli({"cache", "--wrong"}).exitCode, 2);
}

TEST(Cli, SeriesFolder)
{
    TempFolder t;
    // The folder name contains a space. Each of the three files is named after the folder with _1
    // to _3 appended.
    ASSERT_EQ(runCli({"sample", "series", t.path("Line 7"), "--rows", "10", "--files", "3"}).exitCode, 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(QFile::exists(t.path(QStringLiteral("Line 7/Line 7_%1.db").arg(i))));
}

// The trend as CSV: the same numbers as SQLite's min() and max() over the
// same consecutive records (text cells read as their leading number, NULL
// as 0), with the grid's time text.
TEST(Cli, TrendPrintsTheBucketsAsCsv)
{
    TempFolder t;
    const QString file = t.path("t.db");
    ASSERT_EQ(runCli({"sample", "samples", file, "--rows", "100"}).exitCode, 0);
    // Record 3's Value2 becomes text whose leading number is 12.5, and record 4's becomes NULL,
    // which reads as 0. Record 77 gets a spike of 1e6 in Value4. Deleting every tenth record
    // leaves 90 records, so 9 buckets hold 10 each.
    execSql(file, "UPDATE DataGrpData SET Value2 = '12.5abc' WHERE RecordNo = 3;"
                  "UPDATE DataGrpData SET Value2 = NULL WHERE RecordNo = 4;"
                  "UPDATE DataGrpData SET Value4 = 1e6 WHERE RecordNo = 77;"
                  "DELETE FROM DataGrpData WHERE RecordNo % 10 = 0");
    const CliResult trend = runCli({"trend", file, "--buckets", "9", "--columns", "Value2,Value4"});
    ASSERT_EQ(trend.exitCode, 0) << trend.err.toStdString();
    QStringList expected{"bucket,first key,first time,Value2 min,Value2 max,Value4 min,Value4 max"};
    // The window numbers the rows from 0 in rowid order and integer-divides by 10. Record 77 is
    // the 70th remaining row (63 rows come from records 1 to 69, then records 71 to 77), so it
    // gets b = 69 / 10 = 6 and is printed in bucket 7.
    for (const QString& row : queryRows(
             file, "WITH n AS (SELECT (row_number() OVER (ORDER BY rowid) - 1) / 10 AS b, * FROM DataGrpData)"
                   " SELECT b + 1, min(RecordNo), min(CollectTime),"
                   " min(coalesce(CAST(Value2 AS REAL), 0.0)), max(coalesce(CAST(Value2 AS REAL), 0.0)),"
                   " min(CAST(Value4 AS REAL)), max(CAST(Value4 AS REAL)) FROM n GROUP BY b ORDER BY b"))
        expected << QString(row).replace(u'|', u',');
    EXPECT_EQ(trend.out, expected.join(u'\n') + u'\n');
    EXPECT_TRUE(trend.out.contains(",1000000.0\n")) << "the spike is a bucket's highest value";

    // An unknown or non-value column is a data error (exit 1). A missing file argument or a bad
    // --buckets value is a usage error (exit 2).
    const struct {
        QStringList args;
        int exitCode;
        const char* errorPart;
    } failures[] = {
        {{"trend"}, 2, "usage"},
        {{"trend", file, "--buckets", "0"}, 2, "--buckets"},
        {{"trend", file, "--columns", "Value9"}, 1, "no value column 'Value9'"},
        {{"trend", file, "--columns", "CollectTime"}, 1, "no value column 'CollectTime'"},
    };
    for (const auto& c : failures) {
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.errorPart))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    ASSERT_EQ(runCli({"sample", "alarms", t.path("a.db"), "--rows", "10"}).exitCode, 0);
    // Trend refuses an alarm file with exit 1.
    EXPECT_EQ(runCli({"trend", t.path("a.db")}).exitCode, 1);
}
