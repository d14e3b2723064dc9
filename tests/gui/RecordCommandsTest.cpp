// Adding and deleting records through the report view, and extracting a
// time range into a new file with the query dialog.
#include "DocumentFixture.h"

#include "document/CDataQueryDlg.h"
#include "document/CDateTimePicker.h"
#include "report/CReportGridModel.h"
#include "app/CSelectorComboBox.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

namespace {

// Sample files start at 2026-01-01 00:00:00 UTC, one record a second; the
// runner's TZ puts that at 08:00:00 local time.
const QDateTime firstRecordTime(QDate(2026, 1, 1), QTime(8, 0, 0));

class RecordCommandsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        CDataQueryDlg::lastStart = QDateTime();
        CDataQueryDlg::lastEnd = QDateTime();
    }

    CVantrelDoc* openSample(const QString& name, int rows, SampleOptions::Kind kind = SampleOptions::Samples)
    {
        path = sample(name, kind, rows);
        CVantrelDoc* doc = open(path);
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    int recordsInFile(const QString& file, const QString& table = QStringLiteral("DataGrpData")) const
    {
        return queryRows(file, QStringLiteral("SELECT count(*) FROM ") + table).front().toInt();
    }
    void selectRow(CVantrelDoc* doc, int row)
    {
        QTableView* grid = reportView(doc)->grid();
        grid->selectionModel()->select(grid->model()->index(row, 1), QItemSelectionModel::ClearAndSelect);
    }
    QString queryText(int key) const { return languageText(1, langkeys::QueryDlg, key); }
    // Documents other than `doc`, by path.
    QStringList otherDocuments(CVantrelDoc* doc) const
    {
        QStringList paths;
        for (CDocument* other : app->documents())
            if (other != doc)
                paths << other->GetPathName();
        return paths;
    }
    // Data-record files in the sample folder.
    QStringList filesBeside() const
    {
        return QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    }
    // Runs the query command of `doc`'s report with the range `from` …
    // `to`, pressing OK. Straight to the view: the file a query opens
    // becomes the active document, and the next command would go to it.
    void query(CVantrelDoc* doc, const QDateTime& from, const QDateTime& to)
    {
        DialogAnswer answer([&](QDialog& dialog) {
            auto* queryDialog = dynamic_cast<CDataQueryDlg*>(&dialog);
            EXPECT_NE(queryDialog, nullptr);
            if (!queryDialog)
                return int(QDialog::Rejected);
            shownStart = queryDialog->startPicker->dateTime();
            shownEnd = queryDialog->endPicker->dateTime();
            queryDialog->startPicker->setDateTime(from);
            queryDialog->endPicker->setDateTime(to);
            queryDialog->OnOK();
            accepted = queryDialog->result() == QDialog::Accepted;
            return queryDialog->result();
        });
        reportView(doc)->OnCmdMsg(cmd::Query);
    }

    QString path;
    QDateTime shownStart;
    QDateTime shownEnd;
    bool accepted = false;  // the dialog closed with OK (not held open)
};

TEST_F(RecordCommandsTest, AddGoesToTheLastPageAndShowsTheNewRecord)
{
    const struct {
        const char* name;
        int records;
        int startPage;
        int lastPage;   // the page shown afterwards, the last one
        int shownRows;  // rows the grid shows afterwards
    } cases[] = {
        {"from a middle page", 2500, 2, 3, 501},
        {"already on the last page", 2500, 3, 3, 501},
        // The record begins a page of its own, which the selector offers.
        {"full last page", 2000, 1, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVantrelDoc* doc = openSample(QStringLiteral("add%1.db").arg(c.startPage * 10000 + c.records), c.records);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->openPage(c.startPage), 0);
        messages->shown.clear();
        EXPECT_TRUE(frame->routeCommand(cmd::AddRecord));

        CReportGridModel* model = reportView(doc)->gridModel();
        EXPECT_EQ(doc->currentPage, c.lastPage);
        EXPECT_EQ(doc->pageCount, c.lastPage);
        EXPECT_EQ(frame->pageSelector()->count(), c.lastPage);
        EXPECT_EQ(frame->pageSelector()->currentIndex(), c.lastPage - 1);
        EXPECT_EQ(model->rowCount(), c.shownRows);
        EXPECT_EQ(int(doc->page().records.size()), c.shownRows);
        const int newKey = c.records + 1;
        EXPECT_EQ(doc->page().records.back().key, newKey);
        EXPECT_EQ(model->keyAt(c.shownRows - 1), newKey);
        EXPECT_EQ(reportView(doc)->grid()->currentIndex().row(), c.shownRows - 1);
        EXPECT_TRUE(doc->dataModified);
        EXPECT_EQ(recordsInFile(path), c.records + 1);
        EXPECT_EQ(doc->recordCount, c.records + 1);
        EXPECT_TRUE(messages->shown.empty());
        close(doc);
    }
}

// A record added onto a new page could not be reached once the user left
// that page: the selector stopped at the old last page and refused the new
// page's number.
TEST_F(RecordCommandsTest, ARecordAddedOntoANewPageStaysReachable)
{
    CVantrelDoc* doc = openSample(QStringLiteral("full.db"), 2000);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(frame->routeCommand(cmd::AddRecord));
    ASSERT_EQ(doc->pageCount, 3);
    EXPECT_TRUE(frame->routeCommand(cmd::FirstPage));
    EXPECT_EQ(doc->currentPage, 1);
    // The selector refilled as it is when it takes the focus.
    emit frame->pageSelector()->focusEntered();
    EXPECT_EQ(frame->pageSelector()->count(), 3);
    messages->shown.clear();
    frame->setCurPage(3);
    EXPECT_TRUE(messages->shown.empty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(doc->currentPage, 3);
    ASSERT_EQ(doc->page().records.size(), 1u);
    EXPECT_EQ(doc->page().records.front().key, 2001);
    EXPECT_TRUE(gridShowsTheFile(reportView(doc), doc));
}

TEST_F(RecordCommandsTest, AddToAFileEmptiedMeanwhileSaysItFailed)
{
    CVantrelDoc* doc = openSample(QStringLiteral("emptied.db"), 10);
    ASSERT_NE(doc, nullptr);
    execSql(path, QStringLiteral("DELETE FROM DataGrpData"));
    frame->routeCommand(cmd::AddRecord);
    EXPECT_EQ(messages->texts(), QStringList{info(12)});
    EXPECT_FALSE(doc->dataModified);
    EXPECT_EQ(reportView(doc)->gridModel()->rowCount(), 10);
}

TEST_F(RecordCommandsTest, DeleteAsksAndDeletesOnlyOnOk)
{
    const struct {
        const char* name;
        bool select;
        bool goneMeanwhile;    // the record was deleted behind our back
        uilib::MessageAnswer answer;
        bool asked;
        bool failed;           // said that the record is no longer there
        bool deleted;          // the page no longer shows the record
    } cases[] = {
        {"no row selected", false, false, uilib::MessageAnswer::Ok, false, false, false},
        {"Cancel", true, false, uilib::MessageAnswer::Cancel, true, false, false},
        {"OK", true, false, uilib::MessageAnswer::Ok, true, false, true},
        // Said, and the page read again shows the file without it.
        {"record already gone", true, true, uilib::MessageAnswer::Ok, true, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVantrelDoc* doc = openSample(QStringLiteral("delete%1.db").arg(++n), 30);
        ASSERT_NE(doc, nullptr);
        CReportGridModel* model = reportView(doc)->gridModel();
        const qint64 key = model->keyAt(4);
        const qint64 keyAfter = model->keyAt(5);
        if (c.select)
            selectRow(doc, 4);
        if (c.goneMeanwhile)
            execSql(path, QStringLiteral("DELETE FROM DataGrpData WHERE RecordNo = %1").arg(key));
        messages->shown.clear();
        messages->answers = {c.answer};
        frame->routeCommand(cmd::DeleteRecord);

        QStringList expected;
        if (c.asked)
            expected << formatLangText(info(10), {key});
        if (c.failed)
            expected << formatLangText(info(langkeys::InfoDlgKey::RecordGone), {key});
        EXPECT_EQ(messages->texts(), expected);
        if (!messages->shown.empty()) {
            EXPECT_EQ(messages->shown.front().caption, info(11));
            EXPECT_EQ(messages->shown.front().buttons, uilib::MessageButtons::OkCancel);
            EXPECT_EQ(messages->shown.front().owner, frame);
        }
        EXPECT_EQ(doc->dataModified, c.deleted && !c.goneMeanwhile);
        EXPECT_EQ(model->rowCount(), c.deleted ? 29 : 30);
        EXPECT_EQ(hasKey(doc->page(), key), !c.deleted);
        EXPECT_EQ(doc->recordCount, c.deleted ? 29 : 30);
        // The rows after the deleted one move up.
        EXPECT_EQ(model->keyAt(4), c.deleted ? keyAfter : key);
        if (!c.goneMeanwhile) {
            EXPECT_EQ(recordsInFile(path), c.deleted ? 29 : 30);
        }
        messages->answers.clear();
        close(doc);
    }
}

// Delete took only the row picked first and left the selection on the rows
// that moved up, so a second press deleted records nobody had picked. It
// acts on every row the user sees selected, in one transaction, and leaves
// nothing selected.
TEST_F(RecordCommandsTest, DeleteTakesEverySelectedRowTogether)
{
    CVantrelDoc* doc = openSample(QStringLiteral("many.db"), 30);
    ASSERT_NE(doc, nullptr);
    frame->show();
    QTableView* grid = reportView(doc)->grid();
    CReportGridModel* model = reportView(doc)->gridModel();
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = grid->visualRect(model->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // Row 6, then rows 3 and 9 with Ctrl held.
    click(6, Qt::NoModifier);
    click(3, Qt::ControlModifier);
    click(9, Qt::ControlModifier);
    const std::vector<qint64> picked = {model->keyAt(3), model->keyAt(6), model->keyAt(9)};
    const qint64 keyAfter = model->keyAt(4);

    messages->answers = {uilib::MessageAnswer::Ok};
    frame->routeCommand(cmd::DeleteRecord);
    EXPECT_EQ(messages->texts(), QStringList{formatLangText(info(23), {3})});
    EXPECT_EQ(model->rowCount(), 27);
    EXPECT_EQ(recordsInFile(path), 27);
    EXPECT_EQ(doc->recordCount, 27);
    for (qint64 key : picked)
        EXPECT_FALSE(hasKey(doc->page(), key)) << key;
    EXPECT_EQ(model->keyAt(3), keyAfter);
    EXPECT_TRUE(gridShowsTheFile(reportView(doc), doc));
    EXPECT_FALSE(grid->selectionModel()->hasSelection());

    // Nothing selected: a second press deletes nothing and asks nothing.
    messages->shown.clear();
    frame->routeCommand(cmd::DeleteRecord);
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_EQ(recordsInFile(path), 27);

    // One of the picked records gone behind our back: none of them goes.
    selectRow(doc, 0);
    grid->selectionModel()->select(model->index(1, 1), QItemSelectionModel::Select);
    execSql(path, QStringLiteral("DELETE FROM DataGrpData WHERE RecordNo = %1").arg(model->keyAt(1)));
    messages->shown.clear();
    messages->answers = {uilib::MessageAnswer::Ok};
    frame->routeCommand(cmd::DeleteRecord);
    EXPECT_EQ(messages->texts(), (QStringList{formatLangText(info(23), {2}), info(13)}));
    EXPECT_EQ(recordsInFile(path), 26);
    // The page is read again: it shows the file as it is now.
    EXPECT_EQ(model->rowCount(), 26);
    EXPECT_TRUE(hasKey(doc->page(), model->keyAt(0)));
    frame->hide();
}

TEST_F(RecordCommandsTest, QueryOfARangeOpensTheNewFileBesideTheOld)
{
    CVantrelDoc* doc = openSample(QStringLiteral("tank.db"), 100);
    ASSERT_NE(doc, nullptr);
    const struct {
        const char* name;
        int fromSecond;
        int toSecond;
        int records;  // in the new file; -1 no new file
        QStringList messages;
    } cases[] = {
        // Refused ranges keep the dialog open, and say why.
        {"start after end", 20, 10, -1, {queryText(5)}},
        {"equal times", 10, 10, 1, {}},
        {"ten seconds", 10, 19, 10, {}},
        {"nothing in the range", 1000, 2000, -1, {queryText(6) + QStringLiteral("\n\n") + queryText(10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = filesBeside();
        const QStringList documentsBefore = otherDocuments(doc);
        messages->shown.clear();
        query(doc, firstRecordTime.addSecs(c.fromSecond), firstRecordTime.addSecs(c.toSecond));
        if (&c == &cases[0]) {
            // The first query of the run starts at the file's first and
            // last record, not at now, far from any record.
            EXPECT_EQ(shownStart, firstRecordTime);
            EXPECT_EQ(shownEnd, firstRecordTime.addSecs(99));
        }
        EXPECT_EQ(messages->texts(), c.messages);
        EXPECT_EQ(accepted, c.records >= 0);
        QStringList added = filesBeside();
        for (const QString& name : before)
            added.removeAll(name);
        QStringList opened = otherDocuments(doc);
        for (const QString& name : documentsBefore)
            opened.removeAll(name);
        if (c.records < 0) {
            // Nothing made, nothing left behind, nothing opened.
            EXPECT_TRUE(added.isEmpty()) << added.join(u' ').toStdString();
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        ASSERT_EQ(added.size(), 1);
        EXPECT_TRUE(added.front().startsWith(QStringLiteral("tank_"))) << added.front().toStdString();
        const QString newFile = QFileInfo(path).absoluteDir().filePath(added.front());
        EXPECT_EQ(recordsInFile(newFile), c.records);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QFileInfo(opened.front()).absoluteFilePath(), QFileInfo(newFile).absoluteFilePath());
        auto* queried = qobject_cast<CVantrelDoc*>(findDocument(newFile));
        ASSERT_NE(queried, nullptr);
        EXPECT_EQ(queried->recordCount, c.records);
    }
    // The dialog shows the range accepted last, also when its query found
    // nothing.
    query(doc, firstRecordTime, firstRecordTime);
    EXPECT_EQ(shownStart, firstRecordTime.addSecs(1000));
    EXPECT_EQ(shownEnd, firstRecordTime.addSecs(2000));
}

// A whole date-time could not be typed or pasted into a picker, only
// section by section.
TEST_F(RecordCommandsTest, QueryPickersTakeAWholeDateTimeTypedOrPasted)
{
    CDateTimePicker picker;
    picker.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime before(QDate(2020, 5, 5), QTime(1, 2, 3));
    const struct {
        const char* name;
        bool paste;
        const char* text;
        bool enter;         // Enter pressed after typing
        QDateTime shown;    // invalid: the value before stays
    } cases[] = {
        {"typed in full", false, "2026-01-01 08:00:07", false, QDateTime(QDate(2026, 1, 1), QTime(8, 0, 7))},
        {"typed without seconds", false, "2026-01-02 08:30", true, QDateTime(QDate(2026, 1, 2), QTime(8, 30))},
        {"typed day that is none", false, "2026-02-30", true, QDateTime()},
        {"pasted from the grid", true, "2026-01-03 09:00:05.250", false, QDateTime(QDate(2026, 1, 3), QTime(9, 0, 5))},
        {"pasted with blanks", true, " 2026/01/04T10:11:12\n", false, QDateTime(QDate(2026, 1, 4), QTime(10, 11, 12))},
        {"pasted text", true, "tomorrow", false, QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker.setDateTime(before);
        if (c.paste) {
            // Into one section, where QDateTimeEdit drops a whole text.
            picker.setSelectedSection(QDateTimeEdit::DaySection);
            QApplication::clipboard()->setText(QString::fromUtf8(c.text));
            QTest::keyClick(&picker, Qt::Key_V, Qt::ControlModifier);
        } else {
            picker.selectAll();
            QTest::keyClicks(&picker, QString::fromUtf8(c.text));
            if (c.enter)
                QTest::keyClick(&picker, Qt::Key_Return);
        }
        EXPECT_EQ(picker.dateTime(), c.shown.isValid() ? c.shown : before);
        EXPECT_EQ(picker.text(), picker.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // Typing into one section stays QDateTimeEdit's.
    picker.setDateTime(before);
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&picker, QStringLiteral("09"));
    EXPECT_EQ(picker.date(), QDate(2020, 5, 9));
}

TEST_F(RecordCommandsTest, TwoQueriesInOneSecondMakeTwoFilesAndOverwriteNothing)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"), 50);
    ASSERT_NE(doc, nullptr);
    // Files already holding the names of this second and the next: the
    // queries must pass them by, not fail on them or open them.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList taken;
    for (qint64 s : {now, now + 1}) {
        taken << work->path(QStringLiteral("data/line_%1.db").arg(quint32(s)));
        work->writeFile(QStringLiteral("data/line_%1.db").arg(quint32(s)), "not ours");
    }
    query(doc, firstRecordTime, firstRecordTime.addSecs(4));
    query(doc, firstRecordTime.addSecs(5), firstRecordTime.addSecs(7));
    EXPECT_TRUE(messages->shown.empty()) << messages->texts().join(u'|').toStdString();
    for (const QString& file : taken)
        EXPECT_EQ(readAll(file), QByteArray("not ours"));
    const QStringList opened = otherDocuments(doc);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    std::vector<int> counts;
    for (const QString& file : opened) {
        EXPECT_FALSE(taken.contains(file));
        counts.push_back(recordsInFile(file));
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{3, 5}));
}

TEST_F(RecordCommandsTest, QueryOfAnAlarmFileOrLogIsRefusedBeforeTheDialog)
{
    for (auto kind : {SampleOptions::Alarms, SampleOptions::OperationLogs}) {
        CVantrelDoc* doc = openSample(QStringLiteral("other%1.db").arg(int(kind)), 20, kind);
        ASSERT_NE(doc, nullptr);
        bool asked = false;
        DialogAnswer answer([&](QDialog&) {
            asked = true;
            return int(QDialog::Rejected);
        });
        messages->shown.clear();
        frame->routeCommand(cmd::Query);
        EXPECT_FALSE(asked);
        EXPECT_EQ(messages->texts(), QStringList{queryText(9)});
        close(doc);
    }
}

TEST_F(RecordCommandsTest, CancelledExtractionLeavesNoFileAndOpensNothing)
{
    CVantrelDoc* doc = openSample(QStringLiteral("long.db"), 20000);
    ASSERT_NE(doc, nullptr);
    const QStringList before = filesBeside();
    std::vector<qint64> reported;
    const uilib::ProgressResponder previous = uilib::setProgressResponder([&](const uilib::ProgressRequest& r) {
        reported.push_back(r.done);
        return reported.size() < 2;
    });
    query(doc, firstRecordTime, firstRecordTime.addSecs(20000));
    uilib::setProgressResponder(previous);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_EQ(filesBeside(), before);
    EXPECT_TRUE(otherDocuments(doc).isEmpty());
}

TEST_F(RecordCommandsTest, RecordCommandsFollowTheActiveView)
{
    CVantrelDoc* doc = openSample(QStringLiteral("states.db"), 10);
    ASSERT_NE(doc, nullptr);
    frame->updateCommandUI();
    for (int id : {cmd::AddRecord, cmd::DeleteRecord, cmd::Query, cmd::ExportPageCsv, cmd::ExportAllCsv,
                   cmd::ImportCsv, cmd::MergeFiles}) {
        EXPECT_TRUE(frame->queryCommandState(id).enabled) << id;
    }
    close(doc);
    // With no document the merge and the import, which make new files, are
    // left.
    for (int id : {cmd::AddRecord, cmd::DeleteRecord, cmd::Query, cmd::ExportPageCsv, cmd::ExportAllCsv}) {
        EXPECT_FALSE(frame->queryCommandState(id).enabled) << id;
    }
    EXPECT_TRUE(frame->queryCommandState(cmd::MergeFiles).enabled);
    EXPECT_TRUE(frame->queryCommandState(cmd::ImportCsv).enabled);
}

} // namespace
