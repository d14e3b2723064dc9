// Merge, query, import and export stopped part-way: killed (kill -9),
// terminated (kill, timeout) or interrupted. A merge killed halfway used to
// leave "<name>Merge.db" with a -journal, which opened as a complete file,
// and the next merge wrote "<name>Merge1.db" beside it; an export left its
// temporary behind for good. The tool stops itself at a progress report the
// test picks (VANTREL_TEST_STOP_AT_PROGRESS), and the test sends the signal.
#include "common/TestFiles.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the tool until it stops at its first progress report, then sends
// `signal`. The exit status, or -1 when the signal killed it.
int stopAtFirstProgress(const QStringList& args, int signal)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_TEST_STOP_AT_PROGRESS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(cliPath(), args);
    QByteArray err;
    while (!err.contains("stopped at progress 1") && p.waitForReadyRead(30000))
        err += p.readAllStandardError();
    EXPECT_TRUE(err.contains("stopped at progress 1")) << err.constData();
    ::kill(pid_t(p.processId()), signal);
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(CliInterruptedRuns, NothingLooksCompleteAndTheNextRunCleansUp)
{
    TempFolder t;
    SampleOptions options;
    options.rows = 10000;
    ASSERT_EQ(writeSampleSeries(t.path(QStringLiteral("Line1")), 3, options), 0);
    const QString source = t.path(QStringLiteral("Line1/Line1_1.db"));
    // Without a kept pass of the source, query reads its times first and
    // stops there, before it has begun the file these cases look at.
    ASSERT_EQ(runCli({QStringLiteral("trend"), source}).exitCode, 0);
    QByteArray csv = "a,b\n";
    for (int i = 0; i < 10000; ++i)
        csv += QByteArray::number(i) + ",x\n";
    QDir().mkpath(t.path(QStringLiteral("in")));
    writeAll(t.path(QStringLiteral("in/data.csv")), csv);

    const struct {
        const char* what;
        QStringList args;
        int signal;
        QString folder;   // where the output goes
        QString output;   // the name a finished run gives it
    } cases[] = {
        {"merge killed", {"merge", source, t.path("merge")}, SIGKILL, t.path("merge"), "Line1Merge.db"},
        {"merge terminated", {"merge", source, t.path("merge")}, SIGTERM, t.path("merge"), "Line1Merge.db"},
        {"query killed", {"query", source, "2026-01-01 00:00:00", "2026-01-02 00:00:00", "--out", t.path("query/q.db")},
         SIGKILL, t.path("query"), "q.db"},
        {"import killed", {"import", t.path("in/data.csv"), "--out", t.path("import/d.db")}, SIGKILL, t.path("import"),
         "d.db"},
        {"import interrupted", {"import", t.path("in/data.csv"), "--out", t.path("import/d.db")}, SIGINT,
         t.path("import"), "d.db"},
        {"export killed", {"export", source, t.path("export/all.csv"), "--rows-per-page", "100"}, SIGKILL,
         t.path("export"), "all.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(c.folder);
        const int status = stopAtFirstProgress(c.args, c.signal);
        if (c.signal == SIGKILL) {
            EXPECT_EQ(status, -1);
        } else {
            // Taken as Ctrl+C is: cancelled, and the half-built file removed.
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(entries(c.folder).isEmpty()) << entries(c.folder).join(u' ').toStdString();
        }
        // Nothing under the name a finished run gives its output.
        EXPECT_FALSE(QFile::exists(QDir(c.folder).filePath(c.output)));
        EXPECT_FALSE(QFile::exists(QDir(c.folder).filePath(c.output + QStringLiteral("-journal"))));

        // The next run takes the same name and removes what the killed one
        // left.
        const CliResult again = runCli(c.args);
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(entries(c.folder), QStringList{c.output});
        QFile::remove(QDir(c.folder).filePath(c.output));
    }
}
