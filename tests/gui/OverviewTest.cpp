// The overview of the whole file in the window: its scan kept with the
// document and stopped at close, its buckets read again after edits, the
// strip's click and drag, the commands that show it and go to a time.
#include "DocumentFixture.h"

#include "curves/CChartLineView.h"
#include "curves/CCurveTracker.h"
#include "curves/COverviewStrip.h"
#include "document/CDataQueryDlg.h"
#include "document/CDateTimePicker.h"
#include "document/CGoToTimeDlg.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "i18n/LangKeys.h"
#include "store/CKeptPass.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace {

// Sample files start at 2026-01-01 08:00:00 local time, a record a second.
QDateTime timeOfRecord(int key)
{
    return QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(key - 1);
}

class OverviewTest : public DocumentFixture
{
protected:
    QByteArray settingsFile() const override
    {
        return "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n";
    }

    // 5000 records, pages of 1000, and a spike of Value3 on record 3456.
    CVantrelDoc* openSpiked()
    {
        SampleOptions options;
        options.rows = 5000;
        path = sample(QStringLiteral("spiked.db"), options);
        execSql(path, "UPDATE DataGrpData SET Value3 = 900 WHERE RecordNo = 3456");
        return open(path);
    }

    static bool waitForScan(CVantrelDoc* doc)
    {
        return QTest::qWaitFor([doc] { return doc->overview().state() != CTrendOverview::State::Scanning; }, 60000)
            && doc->overview().state() == CTrendOverview::State::Ready;
    }

    // The curves with the strip under them laid out.
    CChartLineView* showCurvesAndStrip(CVantrelDoc* doc)
    {
        CChartLineView* view = showCurves(doc);
        if (view)
            view->overviewStrip()->grab(); // lays the strip's bands out
        return view;
    }

    // The spiked file scanned, its curves and strip shown; null when any
    // step failed.
    CChartLineView* spikedCurves(CVantrelDoc*& doc)
    {
        doc = openSpiked();
        if (!doc || !waitForScan(doc))
            return nullptr;
        return showCurvesAndStrip(doc);
    }

    // The grid row the report view has made current.
    int currentGridRow(CVantrelDoc* doc) const { return reportView(doc)->grid()->currentIndex().row(); }

    QString path;
};

} // namespace

TEST_F(OverviewTest, ScannedInTheBackgroundAndKeptWithTheDocument)
{
    CVantrelDoc* doc = openSpiked();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitForScan(doc));
    const CTrendBuckets& buckets = doc->overview().buckets();
    EXPECT_EQ(buckets.recordCount(), 5000);
    EXPECT_EQ(buckets.bucketSize(), 3); // ceil(5000 / 2000)
    EXPECT_EQ(buckets.columns(), (QStringList{"Value1", "Value2", "Value3", "Value4"}));
    EXPECT_EQ(buckets.high(buckets.bucketOfRowid(3456), 2), 900);
    // A panel's file: the queries and Go to Time may bisect.
    EXPECT_TRUE(doc->store().knowsTimesOrdered());
    // The same overview for the second window on the document.
    CChartLineView* view = showCurvesAndStrip(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->overviewStrip()->isVisible());
    close(doc);
}

TEST_F(OverviewTest, EditsAddsAndDeletesReadTheirBucketAgain)
{
    CVantrelDoc* doc = openSpiked();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitForScan(doc));
    const CTrendBuckets& trend = doc->overview().buckets();
    const int value1 = int(doc->page().columns.indexOf("Value1"));
    const int time = int(doc->page().columns.indexOf("CollectTime"));

    ASSERT_EQ(doc->updateCell(10, value1, "7777"), CVantrelDoc::Edited);
    EXPECT_EQ(trend.high(trend.bucketOfRowid(11), 0), 7777);

    // The bucket of record 11 (records 10 to 12) loses it.
    const qint64 before = trend.bucket(trend.bucketOfRowid(11)).records;
    ASSERT_EQ(doc->deleteRecord(10), CVantrelDoc::Edited);
    EXPECT_EQ(trend.bucket(trend.bucketOfRowid(11)).records, before - 1);
    EXPECT_NE(trend.high(trend.bucketOfRowid(11), 0), 7777);
    EXPECT_EQ(trend.recordCount(), 4999);
    // Several records of two buckets at once (page rows 20, 21 and 300:
    // records 22, 23 and 302), each bucket read again.
    const qint64 firstBucket = trend.bucket(trend.bucketOfRowid(22)).records;
    const qint64 secondBucket = trend.bucket(trend.bucketOfRowid(302)).records;
    ASSERT_EQ(doc->deleteRecords({20, 21, 300}), CVantrelDoc::Edited);
    EXPECT_EQ(trend.bucket(trend.bucketOfRowid(22)).records, firstBucket - 2);
    EXPECT_EQ(trend.bucket(trend.bucketOfRowid(302)).records, secondBucket - 1);
    EXPECT_EQ(trend.recordCount(), 4996);

    // A time set back breaks the order: the store scans again.
    ASSERT_TRUE(doc->store().knowsTimesOrdered());
    ASSERT_EQ(doc->openPage(3), CVantrelDoc::PageOpened);
    ASSERT_EQ(doc->updateCell(5, time, "2025-12-31 00:00:00"), CVantrelDoc::Edited);
    EXPECT_FALSE(trend.timesOrdered());
    EXPECT_FALSE(doc->store().knowsTimesOrdered());

    // An add goes into the last bucket (records 4999 and 5000), and the
    // next begins a bucket of its own once that one holds its three.
    const int buckets = trend.bucketCount();
    ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited);
    EXPECT_EQ(trend.recordCount(), 4997);
    EXPECT_EQ(trend.bucketCount(), buckets);
    EXPECT_EQ(trend.bucket(buckets - 1).records, 3);
    ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited);
    EXPECT_EQ(trend.bucketCount(), buckets + 1);
    EXPECT_EQ(trend.bucket(buckets).firstKey, 5002);
    close(doc);
}

// A file opened again shows the overview its first opening learned, with
// no pass; a change made in the window makes the next opening read the
// file again, so the overview shows the change.
TEST_F(OverviewTest, ReopenedFileTakesTheKeptPassUntilTheWindowChangesIt)
{
    CKeptPass::clear();
    CVantrelDoc* doc = openSpiked();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitForScan(doc));
    EXPECT_FALSE(doc->overview().fromKeptPass());
    const CTrendBuckets first = doc->overview().buckets();
    close(doc);
    const auto keptPasses = [] {
        return QDir(CKeptPass::folder()).entryList({QStringLiteral("*.pass")}, QDir::Files).size();
    };
    EXPECT_EQ(keptPasses(), 1);

    doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitForScan(doc));
    EXPECT_TRUE(doc->overview().fromKeptPass());
    const CTrendBuckets& again = doc->overview().buckets();
    ASSERT_EQ(again.bucketCount(), first.bucketCount());
    EXPECT_EQ(again.recordCount(), 5000);
    EXPECT_EQ(again.high(again.bucketOfRowid(3456), 2), 900);
    EXPECT_TRUE(doc->store().knowsTimesOrdered());

    const int value1 = int(doc->page().columns.indexOf("Value1"));
    ASSERT_EQ(doc->updateCell(10, value1, "7777"), CVantrelDoc::Edited);
    EXPECT_EQ(keptPasses(), 0);
    messages->answers.push_back(KeepTheChanges);
    close(doc);

    doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitForScan(doc));
    EXPECT_FALSE(doc->overview().fromKeptPass());
    EXPECT_EQ(doc->overview().buckets().high(doc->overview().buckets().bucketOfRowid(11), 0), 7777);
    close(doc);
    CKeptPass::clear();
}

TEST_F(OverviewTest, ChangesDuringTheScanAreReadAfterIt)
{
    SampleOptions options;
    options.rows = 300000;
    path = sample(QStringLiteral("long.db"), options);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->overview().state(), CTrendOverview::State::Scanning);
    const int value2 = int(doc->page().columns.indexOf("Value2"));
    ASSERT_EQ(doc->updateCell(0, value2, "-500"), CVantrelDoc::Edited);
    ASSERT_TRUE(waitForScan(doc));
    EXPECT_EQ(doc->overview().buckets().low(0, 1), -500);
    close(doc);
}

// Closing stops the scan before the file is closed and its changes undone:
// the file holds its records as they were, and nothing of the worker is
// left.
TEST_F(OverviewTest, CloseStopsTheScan)
{
    SampleOptions options;
    options.rows = 300000;
    path = sample(QStringLiteral("long.db"), options);
    const std::vector<QString> original = queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 1"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->overview().state(), CTrendOverview::State::Scanning);
    ASSERT_EQ(doc->updateCell(0, 2, "1"), CVantrelDoc::Edited);
    messages->answers.push_back(UndoTheChanges);
    const CTrendOverview* overview = &doc->overview();
    doc->OnFileClose();
    EXPECT_EQ(overview->state(), CTrendOverview::State::Off);
    flushDeferredDeletes();
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 1")), original);
}

TEST_F(OverviewTest, ClickOnASpikeOpensItsPageAndTracksIt)
{
    CVantrelDoc* doc = nullptr;
    CChartLineView* view = spikedCurves(doc);
    ASSERT_NE(view, nullptr);
    COverviewStrip* strip = view->overviewStrip();

    // The spike's top, a pixel off: its record, on page 4 at position 455.
    const QPoint spike(int(strip->xOfOrdinal(3455)) + 1, int(strip->yOfValue(900)) + 1);
    strip->clickAt(spike);
    EXPECT_EQ(doc->currentPage, 4);
    EXPECT_EQ(currentGridRow(doc), 455);
    EXPECT_EQ(view->tracker()->point(), 455);
    EXPECT_EQ(view->seriesColumn(view->tracker()->curve()), doc->page().columns.indexOf("Value3"));

    // Low in the band at the file's start: a record of page 1.
    const QRect area = strip->plotArea();
    strip->clickAt(QPoint(area.left() + 1, area.bottom() - 1));
    EXPECT_EQ(doc->currentPage, 1);
    EXPECT_GE(currentGridRow(doc), 0);
    EXPECT_LT(currentGridRow(doc), 10);
    close(doc);
}

TEST_F(OverviewTest, DragSelectsTheRangeTheQueryOffers)
{
    CVantrelDoc* doc = nullptr;
    CChartLineView* view = spikedCurves(doc);
    ASSERT_NE(view, nullptr);
    COverviewStrip* strip = view->overviewStrip();
    const QRect area = strip->plotArea();
    strip->selectBetween(area.left() + area.width() / 2, area.left() + area.width() / 4);
    const CTrendOverview& overview = doc->overview();
    ASSERT_TRUE(overview.hasSelection());
    const CTrendBuckets& buckets = overview.buckets();
    const int first = buckets.bucketAtOrdinal(overview.selectionFrom());
    const int last = buckets.bucketAtOrdinal(overview.selectionTo() - 1);

    QDateTime offeredStart;
    QDateTime offeredEnd;
    DialogAnswer answer([&](QDialog& dialog) {
        auto* query = dynamic_cast<CDataQueryDlg*>(&dialog);
        if (query) {
            offeredStart = query->startPicker->dateTime();
            offeredEnd = query->endPicker->dateTime();
        }
        return int(QDialog::Rejected);
    });
    // From the curves as from the report.
    ASSERT_TRUE(frame->routeCommand(cmd::Query));
    EXPECT_EQ(offeredStart, timeOfRecord(int(buckets.bucket(first).firstKey)));
    EXPECT_EQ(offeredEnd, timeOfRecord(int(buckets.bucket(last).firstKey + buckets.bucket(last).records - 1)));
    EXPECT_LT(offeredStart, offeredEnd);
    close(doc);
}

TEST_F(OverviewTest, GoToTimeShowsTheFirstRecordAtOrAfterIt)
{
    CVantrelDoc* doc = openSpiked();
    ASSERT_NE(doc, nullptr);
    const auto goTo = [&](const QDateTime& time) {
        DialogAnswer answer([&](QDialog& dialog) {
            auto* goToTime = dynamic_cast<CGoToTimeDlg*>(&dialog);
            if (!goToTime)
                return int(QDialog::Rejected);
            goToTime->picker->setDateTime(time);
            goToTime->OnOK();
            return int(QDialog::Accepted);
        });
        messages->shown.clear();
        EXPECT_TRUE(frame->routeCommand(cmd::GoToTime));
    };
    // Without the scan's finding the store reads the table; with it, it
    // bisects: the same record either way.
    for (bool scanned : {false, true}) {
        if (scanned) {
            doc->overview().start(doc->store());
            ASSERT_TRUE(waitForScan(doc));
            ASSERT_TRUE(doc->store().knowsTimesOrdered());
        } else {
            doc->overview().stop();
            ASSERT_FALSE(doc->store().knowsTimesOrdered());
        }
        goTo(timeOfRecord(2345));
        EXPECT_EQ(doc->currentPage, 3);
        EXPECT_EQ(currentGridRow(doc), 344);
        goTo(timeOfRecord(1));
        EXPECT_EQ(doc->currentPage, 1);
        EXPECT_EQ(currentGridRow(doc), 0);
        goTo(timeOfRecord(5001));
        EXPECT_EQ(messages->texts(), QStringList{languageText(1, langkeys::GoToTimeDlg, langkeys::GoToTimeDlgKey::NoneAtOrAfter)});
        EXPECT_EQ(doc->currentPage, 1);
    }
    close(doc);
}

TEST_F(OverviewTest, ViewMenuAndContextMenuShowAndHideTheStrip)
{
    CVantrelDoc* doc = openSpiked();
    ASSERT_NE(doc, nullptr);
    CChartLineView* view = showCurvesAndStrip(doc);
    ASSERT_NE(view, nullptr);
    frame->updateCommandUI();
    QAction* item = app->commandAction(cmd::ShowOverview);
    // Texts of their own; the numbered menu texts after them keep their keys.
    EXPECT_EQ(item->text(), languageText(1, langkeys::LineChart, langkeys::LineChartKey::ShowOverview));
    EXPECT_EQ(app->commandAction(cmd::GoToTime)->text(),
              languageText(1, langkeys::GoToTimeDlg, langkeys::GoToTimeDlgKey::MenuItem));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(view->overviewStrip()->isVisible());

    ASSERT_TRUE(frame->routeCommand(cmd::ShowOverview));
    frame->updateCommandUI();
    EXPECT_FALSE(view->overviewStrip()->isVisible());
    EXPECT_FALSE(item->isChecked());

    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    QAction* toggle = menu->actions().back();
    EXPECT_EQ(toggle->text(), languageText(1, langkeys::LineChart, langkeys::LineChartKey::ShowOverview));
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(view->overviewStrip()->isVisible());
    menu.reset(); // the view owns it too, and goes with the document
    close(doc);
}

TEST_F(OverviewTest, AlarmFilesHaveNoOverview)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 50));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->overview().state(), CTrendOverview::State::Off);
    frame->updateCommandUI();
    EXPECT_FALSE(app->commandAction(cmd::ShowOverview)->isEnabled());
    EXPECT_FALSE(app->commandAction(cmd::GoToTime)->isEnabled());
    close(doc);
}
