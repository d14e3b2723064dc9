// vantrel-cli pdf: the printed report of a page, its curves or the alarm
// analysis of a whole file, as a PDF file without a window, read back with
// pdfinfo and pdftotext.
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class PdfCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"sample", "samples", t.path("line.db"), "--rows", "250"}).exitCode, 0);
    }
    TempFolder t;
};

TEST_F(PdfCommand, ReportOfOnePageAndTheCurves)
{
    const struct {
        QStringList options;
        int pages;
        const char* pageSize;
        QStringList firstPageHolds;
    } cases[] = {
        // A4 upright at 10 mm margins: 6543 units high, 39 lines a page.
        {{"--rows-per-page", "100", "--language", "1"},
         3,
         "595 x 842",
         {"line", "RecordNo", "CollectTime", "Value1", "Value4", "Page 1 of 3", "2026-01-01 08:00:00"}},
        {{"--rows-per-page", "100", "--page", "2", "--language", "1"}, 3, "595 x 842", {"2026-01-01 08:01:40"}},
        // The application's first language by default. (Qt's PDF writer
        // maps some glyphs back to look-alike radicals, 页 to ⻚, so the
        // footer is checked by its other characters.)
        {{"--rows-per-page", "100"}, 3, "595 x 842", {QStringLiteral("第 1"), QStringLiteral("共 3")}},
        // 1000 rows a page by default: all 250 rows, 7 printed pages.
        {{"--language", "1"}, 7, "595 x 842", {"Page 1 of 7"}},
        // The chart's title and legend, on one page across A4.
        {{"--rows-per-page", "100", "--curves"}, 1, "842 x 595", {"line", "Value1", "Value4"}},
    };
    for (const auto& c : cases) {
        const QString out = t.path("out.pdf");
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QStringList args{"pdf", t.path("line.db"), out};
        args += c.options;
        const CliResult r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const PdfFacts facts = readPdf(out);
        EXPECT_EQ(facts.pages, c.pages);
        EXPECT_EQ(facts.title, "line");
        EXPECT_TRUE(facts.pageSize.contains(QLatin1String(c.pageSize))) << facts.pageSize.toStdString();
        ASSERT_FALSE(facts.pageTexts.isEmpty());
        for (const QString& held : c.firstPageHolds)
            EXPECT_TRUE(facts.pageTexts.front().contains(held)) << held.toStdString();
    }
}

TEST_F(PdfCommand, RunsWithoutADisplay)
{
    // A platform that needs a display, and none: the command draws on
    // Qt's offscreen platform all the same.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    for (const QStringList& extra : {QStringList{}, QStringList{"--curves"}}) {
        p.start(cliPath(), QStringList{"pdf", t.path("line.db"), t.path("headless.pdf")} + extra);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_GE(readPdf(t.path("headless.pdf")).pages, 1);
    }
}

TEST_F(PdfCommand, AlarmAnalysisOfTheWholeFile)
{
    const QString plant = t.path("plant.db");
    ASSERT_EQ(runCli({"sample", "alarms", plant, "--rows", "5000", "--realistic", "--ids", "40"}).exitCode, 0);
    const QByteArray before = readAll(plant);
    const CliResult json = runCli({"alarms", plant, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QString out = t.path("analysis.pdf");
    for (const QStringList& language : {QStringList{"--language", "1", "--alarm-language", "1"}, QStringList{}}) {
        SCOPED_TRACE(language.join(' ').toStdString());
        QFile::remove(out);
        const CliResult r = runCli(QStringList{"pdf", plant, out, "--alarm-analysis"} + language);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        const PdfFacts facts = readPdf(out);
        ASSERT_TRUE(facts.read);
        EXPECT_TRUE(facts.pageSize.contains(QLatin1String("595 x 842"))) << facts.pageSize.toStdString();
        ASSERT_GE(facts.pages, 2);
        const QString all = facts.pageTexts.join(u'\n');
        // The figures as the alarms command computes them, and the texts of
        // the top alarm in the alarm language chosen.
        const QJsonObject figures = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_TRUE(all.contains(QString::number(figures["per10min_average"].toDouble(), 'f', 2)));
        const QString topId = figures["top10"].toArray().first().toArray().first().toString();
        EXPECT_TRUE(all.contains(topId));
        if (!language.isEmpty()) {
            EXPECT_TRUE(facts.title.startsWith(QLatin1String("Alarm Analysis - plant"))) << facts.title.toStdString();
            for (const char* held : {"ISA-18.2 recommends", "Alarms per 10 minutes", "The 10 most frequent alarms",
                                     "Chattering alarms", "Standing alarms", "beyond", "Page 1 of"})
                EXPECT_TRUE(all.contains(QLatin1String(held))) << held;
        } else {
            EXPECT_TRUE(all.contains(QStringLiteral("报警分析"))) << facts.title.toStdString();
        }
    }
    // Read only: the file is as it was, and no temporary file is left.
    EXPECT_EQ(readAll(plant), before);
    EXPECT_EQ(QDir(t.root()).entryList(QDir::Files).filter(QStringLiteral("analysis")), QStringList{"analysis.pdf"});
}

TEST_F(PdfCommand, FailuresWriteNothing)
{
    ASSERT_EQ(runCli({"sample", "alarms", t.path("alarms.db"), "--rows", "10"}).exitCode, 0);
    ASSERT_EQ(runCli({"sample", "oplog", t.path("oplog.db"), "--rows", "10"}).exitCode, 0);
    const QByteArray database = readAll(t.path("line.db"));
    const struct {
        QStringList args;
        int exitCode;
        const char* errorPart;
    } cases[] = {
        {{"pdf", t.path("alarms.db"), t.path("old.pdf")}, 1, "only files of sampled data"},
        {{"pdf", t.path("oplog.db"), t.path("old.pdf")}, 1, "only files of sampled data"},
        {{"pdf", t.path("line.db"), t.path("old.pdf"), "--page", "2"}, 1, "there is no page 2"},
        {{"pdf", t.path("missing.db"), t.path("old.pdf")}, 1, "no such file"},
        {{"pdf", t.path("line.db"), t.path("line.db")}, 1, "is the data-record file itself"},
        {{"pdf", t.path("line.db"), t.path("no/folder/x.pdf")}, 1, "x.pdf"},
        {{"pdf", t.path("line.db")}, 2, "usage"},
        {{"pdf", t.path("line.db"), t.path("old.pdf"), "--language", "2"}, 2, "--language"},
        {{"pdf", t.path("line.db"), t.path("old.pdf"), "--rows-per-page", "0"}, 2, "--rows-per-page"},
        {{"pdf", t.path("line.db"), t.path("old.pdf"), "--landscape"}, 2, "unknown option"},
        // The alarm analysis takes alarm files only, and the whole file.
        {{"pdf", t.path("line.db"), t.path("old.pdf"), "--alarm-analysis"}, 1, "holds no alarm records"},
        {{"pdf", t.path("oplog.db"), t.path("old.pdf"), "--alarm-analysis"}, 1, "holds no alarm records"},
        {{"pdf", t.path("alarms.db"), t.path("old.pdf"), "--alarm-analysis", "--curves"}, 2, "--alarm-analysis"},
        {{"pdf", t.path("alarms.db"), t.path("old.pdf"), "--alarm-analysis", "--page", "1"}, 2, "--alarm-analysis"},
        {{"pdf", t.path("alarms.db"), t.path("old.pdf"), "--alarm-analysis", "--alarm-language", "8"}, 2,
         "--alarm-language"},
        {{"pdf", t.path("alarms.db"), t.path("alarms.db"), "--alarm-analysis"}, 1, "is the data-record file itself"},
    };
    for (const auto& c : cases) {
        writeAll(t.path("old.pdf"), "an old file");
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errorPart))) << r.err.toStdString();
        EXPECT_LE(r.err.count('\n'), 2) << r.err.toStdString();
        EXPECT_EQ(readAll(t.path("old.pdf")), "an old file");
    }
    EXPECT_EQ(readAll(t.path("line.db")), database);
}

} // namespace
