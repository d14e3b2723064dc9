/*
 * Checks the excursions command, which prints as CSV the runs where one value column goes above or
 * below given limits. Its output is compared with independentExcursions from the shared fixture,
 * run on the same file. Each option set is paired with the ExcursionQuery it should mean, and the
 * output must match the fixture's lines under a fixed header. The second test covers bad
 * arguments, which exit 2, and unusable files, which exit 1; in both cases standard output stays
 * empty.
 */
#include "common/ExcursionFixture.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

TEST(ExcursionsCommand, PrintsTheRunsAsCsv)
{
    TempFolder t;
    writeExcursionFile(t.path("f.db"));
    const struct {
        QStringList options;
        ExcursionQuery query;
    } cases[] = {
        {{"--above", "80", "--below", "10"}, {"Value1", 80.0, 10.0, 0, {}, {}}},
        {{"--below", "1e1", "--min-seconds", "0.5"}, {"Value1", {}, 10.0, 500, {}, {}}},
        {{"--above", "80", "--from", "2026-01-01 08:00:02", "--to", "2026-01-01 08:02:00"},
         {"Value1", 80.0, {}, 0, "2026-01-01 08:00:02", "2026-01-01 08:02:00"}},
    };
    // Without a kept pass, and with the one the trend command keeps (the
    // stretches its buckets rule out are not read).
    for (const bool kept : {false, true}) {
        // A trend run with 2000 buckets keeps a pass for this file, so the second round must give
        // the same lines with that pass in place.
        if (kept) {
            ASSERT_EQ(runCli({"trend", t.path("f.db"), "--buckets", "2000"}).exitCode, 0);
        }
        for (const auto& c : cases) {
            const CliResult r = runCli(QStringList{"excursions", t.path("f.db"), "--column", "Value1"} + c.options);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QStringList lines = independentExcursions(t.path("f.db"), c.query, false);
            EXPECT_EQ(r.out, "side,start,end,seconds,extreme,records\n" + lines.join(u'\n') + u'\n')
                << c.options.join(u' ').toStdString() << (kept ? " kept" : "");
        }
    }
}

TEST(ExcursionsCommand, FailuresAndUsage)
{
    TempFolder t;
    writeExcursionFile(t.path("f.db"));
    ASSERT_EQ(runCli({"sample", "alarms", t.path("a.db"), "--rows", "10"}).exitCode, 0);
    const QString f = t.path("f.db");
    // Without --column the tool prints usage. An --above limit lower than the --below limit is
    // refused. The message for Nope lists the file's value columns, Value1 and Value2.
    const struct {
        QStringList args;
        int exitCode;
        const char* errorPart;
    } cases[] = {
        {{f, "--above", "1"}, 2, "usage"},
        {{f, "--column", "Value1"}, 2, "--above, --below or both"},
        {{f, "--column", "Value1", "--above", "x"}, 2, "--above takes a number"},
        {{f, "--column", "Value1", "--above", "1", "--below", "5"}, 2, "--above must not be less than --below"},
        {{f, "--column", "Value1", "--above", "1", "--min-seconds", "-1"}, 2, "--min-seconds"},
        {{f, "--column", "Value1", "--above", "1", "--from", "yesterday"}, 2, "--from takes a time"},
        {{f, "--column", "Nope", "--above", "1"}, 1, "has no value column 'Nope' (value columns: Value1,Value2)"},
        {{t.path("a.db"), "--column", "AlarmValue", "--above", "1"}, 1, "holds no sampled data"},
        {{t.path("missing.db"), "--column", "Value1", "--above", "1"}, 1, "missing.db"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(QStringList{"excursions"} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errorPart))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
