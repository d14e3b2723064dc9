// vantrel-cli merge, run as a separate process the way scripts call it.
#include "MergeFixture.h"
#include "common/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mergetest;

namespace {

class MergeCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("Line 1"));
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(source);
        QDir().mkpath(out);
        // The files are written as 2 then 1, so the merged order below comes from the numbers and
        // not from the order of writing.
        for (int n : {2, 1})
            writeSeriesFile(QStringLiteral("%1/Line 1_%2.db").arg(source).arg(n), 3, n);
        writeSeriesFile(source + QStringLiteral("/Line 1_x.db"), 1, 9);
    }

    QTemporaryDir dir;
    QString source;
    QString out;
};

} // namespace

// The command runs with dir as its working folder, so the relative FILE resolves inside it.
TEST_F(MergeCommand, PrintsPathAndCounts)
{
    // A relative FILE still names its folder, and so the series.
    const CliResult r = runCli({QStringLiteral("merge"), QStringLiteral("Line 1/Line 1_1.db"), out}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString merged = out + QStringLiteral("/Line 1Merge.db");
    // Standard output gives the merged file's path, then the counts: 2 files merged and 1 skipped.
    // The skip reason goes to standard error only.
    EXPECT_EQ(r.out, merged + QStringLiteral("\nmerged: 2\nskipped: 1\n"));
    EXPECT_EQ(r.err, QStringLiteral("vantrel-cli: %1/Line 1_x.db: skipped: its name has no sequence number "
                                    "(Line 1_<number>.db, below 100000000)\n").arg(source));
    // Six rows with keys up to 6 show that both files were copied and renumbered. The tags run
    // file 1 first, then file 2.
    EXPECT_EQ(scalar(merged, "select count(*), max(RecordNo), group_concat(Value1) from DataGrpData"),
              "6|6|1.0,1.0,1.0,2.0,2.0,2.0");
}

// Usage errors (a wrong argument count or any option) exit with 2. Failures at run time exit with
// 1 and write exactly one line to standard error naming the path or problem. No case writes to
// standard output.
TEST_F(MergeCommand, ExitStatusAndOneLineOnFailure)
{
    writeSeriesFile(dir.filePath(QStringLiteral("loose.db")), 1, 1);
    exec(source + QStringLiteral("/noTable.db"), "create table Other(x, y);");
    const QString chosen = source + QStringLiteral("/Line 1_1.db");
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        QString inMessage;
    } cases[] = {
        {"no arguments", {}, 2, QString()},
        {"one argument", {chosen}, 2, QString()},
        {"three arguments", {chosen, out, out}, 2, QString()},
        {"an option", {chosen, QStringLiteral("--force")}, 2, QString()},
        {"missing file", {source + QStringLiteral("/gone.db"), out}, 1, source + QStringLiteral("/gone.db")},
        {"missing output folder", {chosen, dir.filePath(QStringLiteral("nowhere"))}, 1,
         dir.filePath(QStringLiteral("nowhere"))},
        {"no series beside the file", {dir.filePath(QStringLiteral("loose.db")), out}, 1,
         QStringLiteral("no data-record files to merge")},
        {"chosen file without DataGrpData", {source + QStringLiteral("/noTable.db"), out}, 1,
         QStringLiteral("noTable.db: SQLITE_ERROR[1]: no such table: DataGrpData")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(QStringList{QStringLiteral("merge")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        if (c.exitCode == 1) {
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.inMessage)) << r.err.toStdString();
        }
    }
    // None of the failing calls left anything in the output folder.
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
