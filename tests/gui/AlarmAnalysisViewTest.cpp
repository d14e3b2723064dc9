// The Alarm Analysis view in the window: its figures are the core's, a
// click on a bar or a row shows the right alarm record in the report, the
// view and its file close safely while the worker reads, the report
// prints through the print loop, and operation logs get their summary.
#include "DocumentFixture.h"

#include "alarms/AlarmFixture.h"
#include "analysis/CAlarmAnalysisView.h"
#include "analysis/CAnalysisRun.h"
#include "chart/CAlarmRateChart.h"
#include "common/TestFiles.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CPrintLoop.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "i18n/LangKeys.h"
#include "report/CReportGridModel.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTest>

namespace {

QString analysisText(int key)
{
    return languageText(1, langkeys::AlarmAnalysis, key);
}

class AlarmAnalysisViewTest : public DocumentFixture
{
protected:
    // A plant's alarms: floods, chattering and standing alarms, a top 10.
    QString realisticAlarms(const QString& name, int rows)
    {
        SampleOptions options;
        options.kind = SampleOptions::Alarms;
        options.realisticAlarms = true;
        options.rows = rows;
        options.alarmIds = 60;
        return sample(name, options);
    }

    CAlarmAnalysisView* showAnalysis(CVantrelDoc* doc)
    {
        frame->resize(1180, 760);
        frame->show();
        EXPECT_TRUE(frame->routeCommand(cmd::AlarmAnalysis));
        for (CView* view : doc->views())
            if (auto* analysis = qobject_cast<CAlarmAnalysisView*>(view))
                return analysis;
        ADD_FAILURE() << "no analysis view";
        return nullptr;
    }

    // Lets the worker finish; false when it took longer than `ms`.
    bool waitForAnalysis(CAlarmAnalysisView* view, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (view->isComputing() && clock.elapsed() < ms)
            QTest::qWait(10);
        QApplication::processEvents();
        view->rateChart()->replot();
        return !view->isComputing();
    }

    static QString cell(const QTableView* table, int row, int column)
    {
        return table->model()->index(row, column).data().toString();
    }
    static int rows(const QTableView* table) { return table->model()->rowCount(); }

    // The key of the record chosen in the report grid of `doc`, which must
    // be the active view.
    qint64 chosenKey(CVantrelDoc* doc)
    {
        CVantrelView* report = reportView(doc);
        if (!report || frame->GetActiveView() != report)
            return -1;
        const QModelIndex current = report->grid()->currentIndex();
        if (!current.isValid() || size_t(current.row()) >= doc->page().records.size())
            return -1;
        return doc->page().records[size_t(current.row())].key;
    }
};

TEST_F(AlarmAnalysisViewTest, FiguresAreTheCoresAndBesideTheGuide)
{
    const QString path = realisticAlarms(QStringLiteral("plant.db"), 4000);
    const AlarmFigures core = alarmFigures(path);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CAlarmAnalysisView* view = showAnalysis(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForAnalysis(view));
    ASSERT_EQ(view->run()->state(), CAnalysisRun::State::Done);

    const QTableView* figures = view->figuresTable();
    ASSERT_EQ(rows(figures), 8);
    const std::vector<AlarmGuideCheck> checks = checkAlarmGuides(core);
    const QString values[] = {
        QString::number(core.per10minAverage, 'f', 2),
        QString::number(core.per10minMax),
        QString::number(core.floodPercent, 'f', 2) + QStringLiteral(" %"),
        QString::number(core.top10Percent, 'f', 2) + QStringLiteral(" %"),
        QString::number(core.chatteringIds.size()),
        QString::number(core.standing),
    };
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(figures, row, 1), values[row]);
        EXPECT_FALSE(cell(figures, row, 2).isEmpty());
        EXPECT_EQ(cell(figures, row, 3), analysisText(checks[size_t(row)].within ? langkeys::AlarmAnalysisKey::Within
                                                                                 : langkeys::AlarmAnalysisKey::Beyond));
    }
    // The realistic file floods, so the guide's most per 10 minutes is beyond.
    EXPECT_GT(core.per10minMax, 10);
    EXPECT_EQ(cell(figures, 1, 3), analysisText(langkeys::AlarmAnalysisKey::Beyond));

    const QTableView* top = view->listTable(0);
    ASSERT_EQ(rows(top), int(core.top10.size()));
    const auto& texts = doc->store().alarmTexts.at(doc->alarmTextLanguage);
    for (int row = 0; row < rows(top); ++row) {
        EXPECT_EQ(cell(top, row, 0), core.top10[size_t(row)].id);
        EXPECT_EQ(cell(top, row, 1), QString::number(core.top10[size_t(row)].raises));
        EXPECT_EQ(cell(top, row, 3), texts.at(core.top10[size_t(row)].id));
    }
    EXPECT_EQ(rows(view->listTable(1)), int(core.chattering.size()));
    EXPECT_EQ(rows(view->listTable(2)), int(core.standingAlarms.size()));
    EXPECT_EQ(view->rateChart()->wholeFile().lower, double(AlarmFigures::intervalStart(core.firstRaise)));

    // Another alarm-text language: the texts change, the figures stay.
    app->setAlarmTextLanguage(1);
    const auto& english = doc->store().alarmTexts.at(1);
    EXPECT_EQ(cell(view->listTable(0), 0, 3), english.at(core.top10.front().id));
    EXPECT_EQ(cell(view->figuresTable(), 0, 1), values[0]);
}

TEST_F(AlarmAnalysisViewTest, ClicksShowTheirAlarmRecordsInTheReport)
{
    // Three pages of 1000 records: the records clicked lie on different pages.
    const QString path = realisticAlarms(QStringLiteral("plant.db"), 3000);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CAlarmAnalysisView* view = showAnalysis(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForAnalysis(view));
    const AlarmFigures& f = view->run()->alarmFigures();

    // A top-10 row: the ID's first raise.
    QTableView* top = view->listTable(0);
    ASSERT_GT(rows(top), 3);
    const AlarmRecordRef third = f.top10[2].first;
    const QRect rowBox = top->visualRect(top->model()->index(2, 0));
    view->listTabs()->setCurrentIndex(0);
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {}, rowBox.center());
    EXPECT_EQ(chosenKey(doc), third.key);
    EXPECT_EQ(doc->page().records.empty() ? -1 : doc->currentPage, doc->store().pageOfRowid(*third.rowid));

    // A standing alarm's row.
    if (!f.standingAlarms.empty()) {
        ASSERT_TRUE(view->showListRow(2, 0));
        EXPECT_EQ(chosenKey(doc), f.standingAlarms.front().record.key);
    }

    // A bar: the busiest interval, zoomed so that it has a bar of its own.
    frame->routeCommand(cmd::AlarmAnalysis);
    QApplication::processEvents();
    CAlarmRateChart* chart = view->rateChart();
    const auto busiest = std::max_element(f.raisesPer10Minutes.begin(), f.raisesPer10Minutes.end(),
                                          [](const AlarmInterval& a, const AlarmInterval& b) { return a.raises < b.raises; });
    const double middle = double(busiest->start) + 300;
    chart->xAxis->setRange(middle - 3600, middle + 3600);
    chart->replot();
    ASSERT_EQ(chart->intervalsPerBar(), 1);
    const QPoint onBar(int(chart->xAxis->coordToPixel(middle)), int(chart->yAxis->coordToPixel(busiest->raises / 2.0)));
    ASSERT_EQ(chart->intervalAt(onBar), int(busiest - f.raisesPer10Minutes.begin()));
    QTest::mouseClick(chart, Qt::LeftButton, {}, onBar);
    EXPECT_EQ(chosenKey(doc), busiest->first.key);
    // The first record of the interval is the earliest raise in it.
    EXPECT_EQ(AlarmFigures::intervalStart(busiest->first.raised), busiest->start);

    // Beside every bar (above the highest) nothing happens.
    frame->routeCommand(cmd::AlarmAnalysis);
    const QPoint above(onBar.x(), int(chart->yAxis->coordToPixel(double(busiest->raises))) - 6);
    EXPECT_EQ(chart->intervalAt(above), -1);
    EXPECT_FALSE(view->showIntervalAt(above));
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(AlarmAnalysisViewTest, ClosingTheViewOrTheFileWhileTheWorkerReadsIsSafe)
{
    const QString path = realisticAlarms(QStringLiteral("big.db"), 200000);
    for (const bool closeFile : {false, true}) {
        SCOPED_TRACE(closeFile ? "the file" : "the view");
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        CAlarmAnalysisView* view = showAnalysis(doc);
        ASSERT_NE(view, nullptr);
        // Until the first progress report, so the worker is inside its pass.
        QElapsedTimer clock;
        clock.start();
        while (view->isComputing() && view->run()->recordsRead() == 0 && clock.elapsed() < 10000)
            QTest::qWait(1);
        EXPECT_TRUE(view->isComputing());
        // The window answers meanwhile: the report comes to the front.
        EXPECT_TRUE(frame->routeCommand(cmd::ShowReport));
        EXPECT_TRUE(view->isComputing());
        if (closeFile) {
            close(doc);
            EXPECT_EQ(findDocument(path), nullptr);
        } else {
            view->GetParentFrame()->close();
            flushDeferredDeletes();
            QApplication::processEvents();
            ASSERT_NE(findDocument(path), nullptr);
            EXPECT_TRUE(reportView(doc) != nullptr);
            close(doc);
        }
        // Whatever the worker had queued lands nowhere.
        QTest::qWait(50);
    }
    EXPECT_TRUE(app->documents().empty());
}

TEST_F(AlarmAnalysisViewTest, TheReportPrintsFiguresChartAndLists)
{
    const QString path = realisticAlarms(QStringLiteral("plant.db"), 3000);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CAlarmAnalysisView* view = showAnalysis(doc);
    ASSERT_NE(view, nullptr);
    // Asked before the figures are there, it says so and prints nothing.
    messages->shown.clear();
    const QString early = work->path(QStringLiteral("early.pdf"));
    if (view->isComputing()) {
        EXPECT_EQ(CPrintLoop::exportPdf(*view, early, app->printer().pageLayout()), CPrintLoop::Result::NotPrinted);
        EXPECT_EQ(messages->texts(), QStringList{analysisText(langkeys::AlarmAnalysisKey::NotComputed)});
        EXPECT_FALSE(QFile::exists(early));
    }
    ASSERT_TRUE(waitForAnalysis(view));

    const QString pdf = work->path(QStringLiteral("analysis.pdf"));
    const uilib::FileDialogResponder previous =
        uilib::setFileDialogResponder([pdf](const uilib::FileDialogRequest&) { return pdf; });
    EXPECT_TRUE(frame->routeCommand(cmd::ExportPdf));
    uilib::setFileDialogResponder(previous);
    const PdfFacts facts = readPdf(pdf);
    ASSERT_TRUE(facts.read);
    ASSERT_GE(facts.pages, 1);
    const QString all = facts.pageTexts.join(u'\n');
    const AlarmFigures& f = view->run()->alarmFigures();
    EXPECT_TRUE(all.contains(analysisText(langkeys::AlarmAnalysisKey::AlarmTitle)));
    EXPECT_TRUE(all.contains(analysisText(langkeys::AlarmAnalysisKey::Top10Title)));
    EXPECT_TRUE(all.contains(QString::number(f.per10minAverage, 'f', 2)));
    // The chart's axis title is text in the PDF, not pixels.
    EXPECT_TRUE(all.contains(analysisText(langkeys::AlarmAnalysisKey::ChartAxis)));
    for (const ChatteringAlarm& c : f.chattering)
        EXPECT_TRUE(all.contains(RecordClock::text(c.firstBurst.raised))) << c.id.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Page 1 of %1").arg(facts.pages)));
}

TEST_F(AlarmAnalysisViewTest, SampleFilesAreRefusedAndOperationLogsSummarised)
{
    CVantrelDoc* samples = open(sample(QStringLiteral("line.db"), SampleOptions::Samples, 50));
    ASSERT_NE(samples, nullptr);
    messages->shown.clear();
    EXPECT_TRUE(frame->routeCommand(cmd::AlarmAnalysis));
    EXPECT_EQ(messages->texts(), QStringList{analysisText(langkeys::AlarmAnalysisKey::NotAnalysable)});
    for (CView* view : samples->views())
        EXPECT_EQ(qobject_cast<CAlarmAnalysisView*>(view), nullptr);

    const QString log = sample(QStringLiteral("oplog.db"), SampleOptions::OperationLogs, 500);
    CVantrelDoc* doc = open(log);
    ASSERT_NE(doc, nullptr);
    CAlarmAnalysisView* view = showAnalysis(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForAnalysis(view));
    ASSERT_EQ(view->run()->kind(), CAnalysisRun::Kind::OperationLog);
    const OperationLogFigures& f = view->run()->logFigures();
    EXPECT_EQ(f.total, 500);
    const QTableView* users = view->figuresTable();
    ASSERT_EQ(rows(users), int(f.users.size()));
    qint64 sum = 0;
    for (int row = 0; row < rows(users); ++row) {
        EXPECT_EQ(cell(users, row, 0), f.users[size_t(row)].name);
        sum += cell(users, row, 1).toLongLong();
    }
    EXPECT_EQ(sum, 500);
    EXPECT_EQ(rows(view->listTable(2)), 24);
    EXPECT_FALSE(view->showListRow(0, 0)); // a log's rows lead to no alarm record
}

} // namespace
