// Several files side by side: the Window menu's arrangements and list,
// time followed from the file in front to the others, and the excursions
// found in the window and listed beside the curves.
#include "DocumentFixture.h"

#include "app/CTimeFollower.h"
#include "app/CWindowMenu.h"
#include "common/TestFiles.h"
#include "curves/CChartLineView.h"
#include "curves/CCurveTracker.h"
#include "curves/CExcursionList.h"
#include "document/CExcursionDlg.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"
#include "util/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

// 2026-01-01 00:00:00 UTC, 08:00:00 in the tests' time zone.
constexpr qint64 start = 1767225600000;

class TimeAcrossFilesTest : public DocumentFixture
{
protected:
    QString file(const QString& name, SampleOptions::Kind kind, int rows, int intervalMs, qint64 startMs = start)
    {
        SampleOptions o;
        o.kind = kind;
        o.rows = rows;
        o.intervalMs = intervalMs;
        o.startMs = startMs;
        return sample(name, o);
    }

    QList<QMdiSubWindow*> windows() const
    {
        return frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    }

    int gridRow(CVantrelDoc* doc) const { return reportView(doc)->grid()->currentIndex().row(); }

    // Makes row `row` of the front file's grid current, as a click does,
    // and waits until every other file has had its answer.
    void chooseRow(CVantrelDoc* front, int row)
    {
        QTableView* grid = reportView(front)->grid();
        grid->setCurrentIndex(grid->model()->index(row, 0));
        EXPECT_TRUE(QTest::qWaitFor([this] { return frame->follower()->running() == 0; }, 20000));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(TimeAcrossFilesTest, TileCascadeAndTheWindowList)
{
    frame->resize(1200, 800);
    frame->show();
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(open(file(QStringLiteral("w%1.db").arg(i), SampleOptions::Samples, 10, 1000)), nullptr);
    ASSERT_EQ(windows().size(), 3);
    CWindowMenu* menu = frame->windowsMenu();
    ASSERT_NE(menu, nullptr);
    const QRect space = frame->mdiArea()->viewport()->rect();
    const struct {
        Qt::Orientation bands;
    } cases[] = {{Qt::Horizontal}, {Qt::Vertical}};
    for (const auto& c : cases) {
        menu->tile(c.bands);
        QCoreApplication::processEvents();
        int covered = 0;
        for (QMdiSubWindow* w : windows()) {
            EXPECT_FALSE(w->isMaximized());
            const QRect g = w->geometry();
            if (c.bands == Qt::Horizontal) {
                EXPECT_EQ(g.width(), space.width());
                EXPECT_EQ(g.top(), covered);
                covered += g.height();
            } else {
                EXPECT_EQ(g.height(), space.height());
                EXPECT_EQ(g.left(), covered);
                covered += g.width();
            }
        }
        EXPECT_EQ(covered, c.bands == Qt::Horizontal ? space.height() : space.width());
    }
    // Beside arranged windows a new file takes a place of its own ...
    CVantrelDoc* fourth = open(file("w4.db", SampleOptions::Samples, 10, 1000));
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->frames().front()->isMaximized());
    menu->cascade();
    for (QMdiSubWindow* w : windows())
        EXPECT_FALSE(w->isMaximized());
    // ... and once one is maximised again, the next opens maximised.
    windows().front()->showMaximized();
    CVantrelDoc* fifth = open(file("w5.db", SampleOptions::Samples, 10, 1000));
    ASSERT_NE(fifth, nullptr);
    EXPECT_TRUE(fifth->frames().front()->isMaximized());

    // The list brings the chosen window to the front, or closes it.
    const int before = int(windows().size());
    {
        DialogAnswer answer([&](QDialog& dialog) {
            auto* list = dynamic_cast<CWindowListDlg*>(&dialog);
            if (!list)
                return int(QDialog::Rejected);
            EXPECT_EQ(list->list->count(), before);
            list->list->setCurrentRow(1);
            list->OnCloseWindow();
            EXPECT_EQ(list->list->count(), before - 1);
            list->list->setCurrentRow(0);
            list->OnActivate();
            return int(QDialog::Accepted);
        });
        menu->windowListAction->trigger();
    }
    flushDeferredDeletes();
    EXPECT_EQ(int(windows().size()), before - 1);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), windows().front());
}

TEST_F(TimeAcrossFilesTest, OtherFilesFollowTheRecordChosenInFront)
{
    // A sample file a record a second (its curves shown), an operation log
    // every 7 s, a sample file of the next day, and the alarm file in front
    // with an alarm every 10 s.
    CVantrelDoc* samples = open(file("samples.db", SampleOptions::Samples, 5000, 1000));
    ASSERT_NE(samples, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples->overview().state() == CTrendOverview::State::Ready; }, 60000));
    CChartLineView* curves = showCurves(samples);
    ASSERT_NE(curves, nullptr);
    CVantrelDoc* log = open(file("log.db", SampleOptions::OperationLogs, 1000, 7000));
    CVantrelDoc* nextDay = open(file("later.db", SampleOptions::Samples, 100, 1000, start + 86400000));
    CVantrelDoc* alarms = open(file("alarms.db", SampleOptions::Alarms, 200, 10000));
    ASSERT_TRUE(log && nextDay && alarms);
    ASSERT_EQ(frame->GetActiveDocument(), alarms);

    ASSERT_TRUE(frame->routeCommand(cmd::FollowTime));
    EXPECT_TRUE(frame->follower()->enabled());
    EXPECT_TRUE(settings::followTime()); // kept in RoruDize.ini

    // Alarm 151 rose at 08:25:00: record 1501 of the samples (page 2, row
    // 500), the log's record at or before it (08:24:58, row 214); the next
    // day's file does not span the moment and stays as it was.
    const int nextDayRow = gridRow(nextDay);
    chooseRow(alarms, 150);
    EXPECT_EQ(samples->currentPage, 2);
    EXPECT_EQ(gridRow(samples), 500);
    EXPECT_EQ(curves->tracker()->point() * curves->tracker()->step(), 500);
    EXPECT_EQ(log->currentPage, 1);
    EXPECT_EQ(gridRow(log), 214);
    EXPECT_EQ(nextDay->currentPage, 1);
    EXPECT_EQ(gridRow(nextDay), nextDayRow);
    // The file in front stays on its own choice.
    EXPECT_EQ(frame->GetActiveDocument(), alarms);
    EXPECT_EQ(gridRow(alarms), 150);

    // Off: a choice moves nothing else.
    ASSERT_TRUE(frame->routeCommand(cmd::FollowTime));
    EXPECT_FALSE(settings::followTime());
    chooseRow(alarms, 10);
    EXPECT_EQ(samples->currentPage, 2);
    EXPECT_EQ(gridRow(log), 214);
}

TEST_F(TimeAcrossFilesTest, ExcursionsListedBesideTheCurvesOpenTheirRecord)
{
    const QString path = file("spikes.db", SampleOptions::Samples, 5000, 1000);
    execSql(path, "UPDATE DataGrpData SET Value1 = 150 WHERE RecordNo BETWEEN 3456 AND 3460;"
                  "UPDATE DataGrpData SET Value1 = -5 WHERE RecordNo = 4999;");
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    frame->updateCommandUI();
    EXPECT_TRUE(app->commandAction(cmd::FindExcursions)->isEnabled());
    {
        DialogAnswer answer([](QDialog& dialog) {
            auto* asked = dynamic_cast<CExcursionDlg*>(&dialog);
            if (!asked)
                return int(QDialog::Rejected);
            asked->columnBox->setCurrentText("Value1");
            asked->aboveBox->setChecked(true);
            asked->aboveEdit->setText("100");
            asked->belowBox->setChecked(true);
            asked->belowEdit->setText("0");
            asked->OnOK();
            return asked->result();
        });
        ASSERT_TRUE(frame->routeCommand(cmd::FindExcursions));
    }
    ASSERT_EQ(doc->excursions().size(), 2u);
    CChartLineView* curves = nullptr;
    for (CView* v : doc->views())
        if (auto* c = qobject_cast<CChartLineView*>(v))
            curves = c;
    ASSERT_NE(curves, nullptr); // the list stands beside the curves
    CExcursionList* list = curves->excursions();
    EXPECT_FALSE(list->isHidden());
    ASSERT_EQ(list->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(list->tree()->topLevelItem(0)->text(1), "2026-01-01 08:57:35");

    list->showExcursion(0);
    EXPECT_EQ(doc->currentPage, 4);
    EXPECT_EQ(curves->tracker()->point() * curves->tracker()->step(), 455);

    // Saved, it is what the command line prints for the same search.
    const QString csv = work->path("excursions.csv");
    ASSERT_TRUE(list->saveCsv(csv));
    const CliResult cli = runCli({"excursions", path, "--column", "Value1", "--above", "100", "--below", "0"});
    EXPECT_EQ(QString::fromUtf8(readAll(csv)), cli.out);

    // Close puts the list away.
    doc->clearExcursions();
    EXPECT_TRUE(list->isHidden());
    close(doc);
}
