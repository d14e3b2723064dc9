// Pictures of the Alarm Analysis view for a person to look at: a plant's
// 200k alarms and an operation log, in both languages. Runs only when
// VANTREL_SCREENSHOT_DIR names a folder, and writes PNGs there.
#include "GuiTestSupport.h"

#include "analysis/CAlarmAnalysisView.h"
#include "analysis/CAnalysisRun.h"
#include "chart/CAlarmRateChart.h"
#include "app/CMainFrame.h"
#include "document/CVantrelDoc.h"
#include "docview/CommandIds.h"
#include "store/SampleGenerator.h"

#include <qcustomplot.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the first of the document's views that is an alarm analysis view, or nullptr when it has
// none.
CAlarmAnalysisView* analysisOf(CDocument* doc)
{
    for (CView* view : doc->views())
        if (auto* analysis = qobject_cast<CAlarmAnalysisView*>(view))
            return analysis;
    return nullptr;
}

void waitFor(CAlarmAnalysisView* view)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms while the worker computes, giving up after 120000 ms (two minutes) without
    // reporting it. The extra 50 ms afterwards lets the finished figures paint before the next
    // grab.
    while (view->isComputing() && clock.elapsed() < 120000)
        QTest::qWait(20);
    QTest::qWait(50);
}

TEST(Screenshots, AlarmAnalysisInBothLanguages)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    // Each pass runs the whole app in one language: 0 and 1 give the file suffix, and the language
    // is written into the settings file before the app starts.
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"),
                       QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        auto* frame = static_cast<CMainFrame*>(app.mainFrame());
        frame->resize(1280, 860);
        frame->show();

        SampleOptions options;
        options.kind = SampleOptions::Alarms;
        options.realisticAlarms = true;
        options.rows = 200000;
        const QString plant = work.path(QStringLiteral("Plant.db"));
        ASSERT_EQ(writeSampleFile(plant, options), 0);
        CDocument* doc = app.OpenDocumentFile(plant);
        ASSERT_NE(doc, nullptr);
        app.setAlarmTextLanguage(language);
        ASSERT_TRUE(frame->routeCommand(cmd::AlarmAnalysis));
        CAlarmAnalysisView* view = analysisOf(doc);
        ASSERT_NE(view, nullptr);
        // This grab comes before waitFor, so it pictures the view while the worker may still be
        // reading the 200000 alarms.
        QTest::qWait(150);
        frame->grab().save(QDir(folder).filePath(QStringLiteral("alarm-analysis-reading-%1.png").arg(suffix)));
        waitFor(view);
        // Brings command states up to date so the grabbed toolbar and menus match the finished
        // run.
        frame->updateCommandUI();
        EXPECT_TRUE(frame->grab().save(QDir(folder).filePath(QStringLiteral("alarm-analysis-%1.png").arg(suffix))));
        // Zoomed into the busiest day.
        const AlarmFigures& f = view->run()->alarmFigures();
        // This is the first interval with the most raises. Its start is in seconds, so ±43200
        // below gives a 24-hour window centred on it.
        const auto busiest = std::max_element(f.raisesPer10Minutes.begin(), f.raisesPer10Minutes.end(),
                                              [](const AlarmInterval& a, const AlarmInterval& b) { return a.raises < b.raises; });
        view->rateChart()->xAxis->setRange(double(busiest->start) - 43200, double(busiest->start) + 43200);
        view->rateChart()->replot();
        QTest::qWait(50);
        EXPECT_TRUE(
            frame->grab().save(QDir(folder).filePath(QStringLiteral("alarm-analysis-zoomed-%1.png").arg(suffix))));

        // Resetting the options first keeps the realistic-alarm settings from carrying over into
        // the operation-log sample.
        options = SampleOptions();
        options.kind = SampleOptions::OperationLogs;
        options.rows = 5000;
        const QString log = work.path(QStringLiteral("Operations.db"));
        ASSERT_EQ(writeSampleFile(log, options), 0);
        CDocument* logDoc = app.OpenDocumentFile(log);
        ASSERT_NE(logDoc, nullptr);
        ASSERT_TRUE(frame->routeCommand(cmd::AlarmAnalysis));
        CAlarmAnalysisView* logView = analysisOf(logDoc);
        ASSERT_NE(logView, nullptr);
        waitFor(logView);
        EXPECT_TRUE(frame->grab().save(QDir(folder).filePath(QStringLiteral("oplog-summary-%1.png").arg(suffix))));
        // Shuts the app down inside the loop so the next language starts a fresh app with its own
        // settings file.
        app.shutdown();
    }
}

} // namespace
