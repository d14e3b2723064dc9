// Pictures of the overview strip for a person to look at: a long sample
// file with three injected spikes while the scan runs and when it is done,
// after a click on a spike (its page opened, the tracking line on it), a
// drag with the query dialog offering its range, and the Go to Time dialog,
// in both languages. Runs only when VANTREL_SCREENSHOT_DIR names a folder.
// VANTREL_OVERVIEW_ROWS sets the records (default 200000); the file is kept
// in the system's temporary folder for the next run.
#include "GuiTestSupport.h"

#include "curves/CChartLineView.h"
#include "curves/COverviewStrip.h"
#include "document/CDataQueryDlg.h"
#include "document/CGoToTimeDlg.h"
#include "document/CVantrelDoc.h"
#include "app/CMainFrame.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "docview/DialogSeam.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Spike {
    double position; // of the file
    int column;      // Value<column>
    double value;
};
const Spike spikes[] = {{0.15, 2, 400}, {0.48, 5, -300}, {0.83, 7, 350}};

// Inside a page, not on its edge.
qint64 spikeRecord(const Spike& spike, qint64 rows)
{
    return qint64(spike.position * double(rows)) + 437;
}

QString spikedFile(qint64 rows)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("vantrel-shots"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Line_spikes_%1.db").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    SampleOptions options;
    options.rows = int(rows);
    options.valueColumns = 8;
    const QString partial = path + QStringLiteral(".partial");
    EXPECT_EQ(writeSampleFile(partial, options), 0);
    for (const Spike& spike : spikes)
        execSql(partial, QStringLiteral("UPDATE DataGrpData SET Value%1 = %2 WHERE RecordNo = %3")
                             .arg(spike.column)
                             .arg(spike.value)
                             .arg(spikeRecord(spike, rows)));
    QFile::rename(partial, path);
    return path;
}

TEST(Screenshots, OverviewOfTheWholeFileInBothLanguages)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    const qint64 rows = qEnvironmentVariableIsSet("VANTREL_OVERVIEW_ROWS")
                            ? qEnvironmentVariable("VANTREL_OVERVIEW_ROWS").toLongLong()
                            : 200000;
    const QString file = spikedFile(rows);
    const auto shot = [&](QWidget* widget, const QString& name) {
        QTest::qWait(50);
        EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name)));
    };
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"), QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        auto* frame = static_cast<CMainFrame*>(app.mainFrame());
        frame->resize(1280, 800);
        auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
        auto* view = qobject_cast<CChartLineView*>(doc->views().back());
        ASSERT_NE(view, nullptr);
        frame->updateCommandUI();
        QTest::qWait(200);
        if (doc->overview().state() == CTrendOverview::State::Scanning)
            shot(frame, QStringLiteral("overview-reading-%1.png").arg(suffix));
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->overview().state() == CTrendOverview::State::Ready; }, 600000));
        shot(frame, QStringLiteral("overview-%1.png").arg(suffix));

        // A click on the middle spike's top: its page opens, the tracking
        // line stands on it.
        COverviewStrip* strip = view->overviewStrip();
        const CTrendBuckets& buckets = doc->overview().buckets();
        const Spike& spike = spikes[1];
        const qint64 rowid = spikeRecord(spike, rows);
        const int b = buckets.bucketOfRowid(rowid);
        const QPoint at(int(strip->xOfOrdinal(double(buckets.firstOrdinal(b)))) + 1,
                        int(strip->yOfValue(spike.value)) + 2);
        strip->clickAt(at);
        shot(frame, QStringLiteral("overview-clicked-%1.png").arg(suffix));

        // A drag over a fifth of the file, and the query offering it.
        const QRect area = strip->plotArea();
        strip->selectBetween(area.left() + area.width() * 6 / 10, area.left() + area.width() * 8 / 10);
        shot(frame, QStringLiteral("overview-selected-%1.png").arg(suffix));
        {
            DialogAnswer answer([&](QDialog& dialog) {
                dialog.show();
                shot(&dialog, QStringLiteral("overview-query-%1.png").arg(suffix));
                return int(QDialog::Rejected);
            });
            ASSERT_TRUE(frame->routeCommand(cmd::Query));
        }
        {
            DialogAnswer answer([&](QDialog& dialog) {
                dialog.show();
                shot(&dialog, QStringLiteral("go-to-time-%1.png").arg(suffix));
                return int(QDialog::Rejected);
            });
            ASSERT_TRUE(frame->routeCommand(cmd::GoToTime));
        }
        doc->OnCloseDocument();
        flushDeferredDeletes();
    }
}

} // namespace
