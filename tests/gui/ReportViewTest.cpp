// The report grid: its columns, the read-only setting, alarm texts in the
// selected language, in-place edits accepted and refused, failed writes,
// and showing the report again.
#include "DocumentFixture.h"

#include "curves/CChartLineView.h"
#include "report/CReportGridModel.h"
#include "app/CSelectorComboBox.h"
#include "common/TestFiles.h"
#include "docview/CDocTemplate.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTableView>

#include <functional>

#include <sqlite3.h>

namespace {

// Restarts the application for each settings text it is given and reads cells through the grid
// model, as the user's edits and display would. Each test gets the default `settings`, which makes
// cells editable; only the read-only test changes it.
class ReportViewTest : public DocumentFixture
{
protected:
    // Hands the fixture the current `settings`, which restartWith replaces, so the text this
    // returns and the file on disk stay the same.
    QByteArray settingsFile() const override { return settings; }

    // Restarts the application with `text` as its settings file.
    void restartWith(const QByteArray& text)
    {
        // The running application is destroyed before the new settings are written, so only one
        // TestApp exists at a time.
        app.reset();
        settings = text;
        work->writeFile(QStringLiteral("RoruDize.ini"), settings);
        app = std::make_unique<TestApp>();
        // A failed start ends only this helper, not the calling test.
        ASSERT_TRUE(app->start(work->path(QStringLiteral("bin"))));
        // The old frame belonged to the destroyed application, so it is fetched again from the new
        // one.
        frame = static_cast<CMainFrame*>(app->mainFrame());
    }

    // Writes through setData with EditRole, the path the grid's delegate takes. The return value
    // is whether the model accepted the text; callers then check the file, the messages and
    // dataModified.
    bool edit(CVantrelDoc* doc, int row, int column, const QString& text)
    {
        CReportGridModel* model = reportView(doc)->gridModel();
        return model->setData(model->index(row, column), text, Qt::EditRole);
    }
    // DisplayRole text, so in an alarm file's AlarmID column this is the text in the selected
    // language, not the stored key.
    QString shown(CVantrelDoc* doc, int row, int column) const
    {
        const CReportGridModel* model = reportView(doc)->gridModel();
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }

    QByteArray settings = "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n";
};

// The first column shows the record key; each kind's time columns are wide enough for a full date
// and time.
TEST_F(ReportViewTest, ColumnsShowKeyFirstCentredAndTimesInFull)
{
    const struct {
        SampleOptions::Kind kind;
        // Grid column indices that hold times for this kind; alarm files have two of them.
        std::vector<int> timeColumns;
    } cases[] = {
        {SampleOptions::Samples, {1}},
        {SampleOptions::Alarms, {2, 5}},
        {SampleOptions::OperationLogs, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SampleOptions options;
        options.kind = c.kind;
        options.rows = 40;
        // Only sample files get a ullTime column, and the test checks that no kind shows it.
        options.ullTime = c.kind == SampleOptions::Samples;
        // Keys start at 100 so a key cannot pass for a row number: row 0 must show 100 and row 39
        // shows 139.
        options.firstKey = 100;
        CVantrelDoc* doc = open(sample(QStringLiteral("kind%1.db").arg(int(c.kind)), options));
        ASSERT_NE(doc, nullptr);
        CVantrelView* view = reportView(doc);
        const CReportGridModel* model = view->gridModel();
        // ullTime is never shown.
        EXPECT_FALSE(model->columns().contains(QStringLiteral("ullTime")));
        EXPECT_EQ(model->columns(), doc->page().columns);
        EXPECT_EQ(model->rowCount(), 40);
        // The first column shows the record key, not a row number.
        EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toInt(), 100);
        EXPECT_EQ(model->data(model->index(39, 0), Qt::DisplayRole).toInt(), 139);
        EXPECT_EQ(model->data(model->index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

        const QTableView* grid = view->grid();
        const QFontMetrics metrics = grid->fontMetrics();
        // Each column is at least 100 pixels wide, 160 for a time column, and wider than its row-0
        // text measured in the grid's font.
        for (int i = 0; i < model->columnCount(); ++i) {
            const bool time = std::find(c.timeColumns.begin(), c.timeColumns.end(), i) != c.timeColumns.end();
            EXPECT_GE(grid->columnWidth(i), time ? 160 : 100) << i;
            const QString text = model->data(model->index(0, i), Qt::DisplayRole).toString();
            EXPECT_GT(grid->columnWidth(i), metrics.horizontalAdvance(text)) << i << " " << text.toStdString();
            if (time) {
                EXPECT_TRUE(CVantrelView::isDateTimeText(text)) << text.toStdString();
            }
        }
        close(doc);
    }
}

// Cells edit only when READONLY is 0. A missing section, a missing key, 1 and -1 all leave the
// grid read-only, and the section and key names match whatever their case.
TEST_F(ReportViewTest, ReadOnlySettingDecidesWhetherCellsEdit)
{
    const struct {
        const char* settings;
        bool editable;
    } cases[] = {
        {"", false},
        {"[EditCellMode]\n", false},
        {"[EditCellMode]\nREADONLY=0\n", true},
        {"[EditCellMode]\nREADONLY=1\n", false},
        {"[EditCellMode]\nREADONLY=-1\n", false},
        {"[editcellmode]\nreadonly=0\n", true},
    };
    // One sample serves every case; only the application restarts between them.
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        restartWith(QByteArray("[VantrelTool]\nLANGUAGEID=1\n") + c.settings);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        const CReportGridModel* model = reportView(doc)->gridModel();
        EXPECT_EQ(model->readOnly(), !c.editable);
        // Column 2 is a value column, so its flag follows the setting.
        EXPECT_EQ(bool(model->flags(model->index(0, 2)) & Qt::ItemIsEditable), c.editable);
        // The key column never edits.
        EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
        close(doc);
    }
}

// Alarm texts are looked up by the stored AlarmID in the selected language, and the file keeps its
// keys.
TEST_F(ReportViewTest, AlarmTextsFollowTheLanguageSelectorAndStayReadOnly)
{
    const QString path = sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 20);
    // A record whose alarm has no text in the file.
    execSql(path, QStringLiteral("UPDATE AlarmTable SET AlarmID = '99' WHERE AlarmNo = 3"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CVantrelView* view = reportView(doc);
    EXPECT_TRUE(view->gridModel()->readOnly());
    EXPECT_EQ(doc->page().columns.value(3), QStringLiteral("AlarmID"));

    // Back to language 0 at the end, to show that switching back restores the first texts.
    const struct {
        int language;
        const char* first; // text of alarm 1
    } cases[] = {
        {0, "1号罐液位过高"},
        {1, "Tank 1 level high"},
        {2, "L3 alarm 1"},
        {0, "1号罐液位过高"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        emit frame->languageSelector()->activated(c.language);
        EXPECT_EQ(doc->alarmTextLanguage, c.language);
        EXPECT_EQ(view->shownAlarmTextLanguage(), c.language);
        EXPECT_EQ(shown(doc, 0, 3), QString::fromUtf8(c.first));
        EXPECT_EQ(shown(doc, 2, 3), QString());
        // The file keeps its keys.
        EXPECT_EQ(cellsOf(doc->page(), 1).value(2), QStringLiteral("1"));
    }
    // Refused because alarm files are read-only, as checked above, even though the column shows
    // translated text.
    EXPECT_FALSE(edit(doc, 0, 4, QStringLiteral("1")));
}

// Each column accepts only text of its own kind, and a refused edit leaves the file untouched.
TEST_F(ReportViewTest, EditsAreCheckedForTheirColumn)
{
    const struct {
        SampleOptions::Kind kind;
        int column;
        const char* text;
        bool accepted;
    } cases[] = {
        {SampleOptions::Samples, 1, "2021-01-05 10:00:00.5", true},
        {SampleOptions::Samples, 1, "2021-01-05 10:00:00.123", true},
        {SampleOptions::Samples, 1, "2021-01-05  10:00:00", true},
        {SampleOptions::Samples, 1, "2021-1-5 10:00:00", false},
        {SampleOptions::Samples, 1, "2021-01-05T10:00:00", false},
        {SampleOptions::Samples, 1, "2021-01-05 10:00:00.1234", false},
        {SampleOptions::Samples, 1, "2021-01-05 24:00:00", false},
        {SampleOptions::Samples, 1, "0999-01-05 10:00:00", false},
        {SampleOptions::Samples, 1, "12.5", false},
        {SampleOptions::Samples, 2, "-12.5", true},
        {SampleOptions::Samples, 2, "0.25", true},
        {SampleOptions::Samples, 2, "12", true},
        {SampleOptions::Samples, 2, "12.", false},
        {SampleOptions::Samples, 2, ".5", false},
        {SampleOptions::Samples, 2, "", false},
        {SampleOptions::Samples, 2, "-", false},
        {SampleOptions::Samples, 2, "1e3", false},
        {SampleOptions::Samples, 2, "+1", false},
        {SampleOptions::Samples, 2, "1,5", false},
        {SampleOptions::Samples, 2, " 1", false},
        {SampleOptions::Samples, 2, "1.2.3", false},
        {SampleOptions::Samples, 2, "2021-01-05 10:00:00", false},
        {SampleOptions::OperationLogs, 1, "2024-06-30 23:59:59", true},
        {SampleOptions::OperationLogs, 1, "7", false},
        {SampleOptions::OperationLogs, 2, "7", true},
        {SampleOptions::OperationLogs, 2, "admin", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(QStringLiteral("kind %1 column %2 '%3'").arg(int(c.kind)).arg(c.column).arg(text).toStdString());
        const QString path = sample(QStringLiteral("edit.db"), c.kind, 5);
        // Read anew in each case, so a refused edit is compared with this case's own file bytes.
        const QByteArray before = readAll(path);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        const QString old = shown(doc, 1, c.column);
        messages->shown.clear();

        EXPECT_EQ(edit(doc, 1, c.column, text), c.accepted);
        EXPECT_EQ(doc->dataModified, c.accepted);
        EXPECT_EQ(shown(doc, 1, c.column), c.accepted ? text : old);
        if (c.accepted) {
            EXPECT_TRUE(messages->shown.empty());
            // Row 1 of the grid is rowid 2 in these samples, which the query below relies on.
            const QString table = doc->store().tableName;
            const QString column = doc->page().columns[c.column];
            // Compared with the column's own affinity: "12" in a REAL
            // column reads back as 12.0.
            EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM \"%1\" WHERE rowid = 2 AND \"%2\" = '%3'")
                                          .arg(table, column, text)),
                      std::vector<QString>{QStringLiteral("1")});
        } else {
            // A refused edit shows info 15 and writes nothing at all.
            EXPECT_EQ(messages->texts(), QStringList{info(15)});
            EXPECT_EQ(readAll(path), before);
        }
        // An answer is queued in case closing asks about the changes; it is pushed whether or not
        // the edit was accepted.
        messages->answers.push_back(KeepTheChanges);
        close(doc);
    }
}

// February 30th used to be stored as text in one file and as March 2nd in a
// file of milliseconds, while the cell showed 02-30.
TEST_F(ReportViewTest, TimesMustBeDaysOfTheCalendarInBothStorages)
{
    const struct {
        const char* text;
        bool accepted;
        // Example: 1709172000000 ms is 2024-02-29 02:00:00 UTC, which is 10:00 in the runner's
        // zone eight hours ahead of UTC; .250 adds 250 ms in the last case.
        qint64 ms;  // stored in the file of milliseconds
    } cases[] = {
        {"2026-02-30 10:00:00", false, 0},
        {"2026-02-29 10:00:00", false, 0},
        {"2026-04-31 00:00:00.5", false, 0},
        {"2024-02-29 10:00:00", true, 1709172000000},
        {"2026-12-31 23:59:59.250", true, 1798732799250},
    };
    // The same cases in a file storing time text and in one storing milliseconds; 2026 has no
    // February 29th, 2024 has.
    for (bool numeric : {false, true}) {
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(numeric ? "milliseconds" : "text", text).toStdString());
            SampleOptions options;
            options.rows = 5;
            options.numericTime = numeric;
            const QString path = sample(QStringLiteral("calendar.db"), options);
            const QByteArray before = readAll(path);
            CVantrelDoc* doc = open(path);
            ASSERT_NE(doc, nullptr);
            messages->shown.clear();
            EXPECT_EQ(edit(doc, 1, 1, text), c.accepted);
            if (c.accepted) {
                EXPECT_TRUE(messages->shown.empty());
                // Text storage keeps exactly what was typed, fraction included.
                const QString stored = numeric ? QString::number(c.ms) : text;
                EXPECT_EQ(queryRows(path, QStringLiteral("SELECT CollectTime FROM DataGrpData WHERE rowid = 2")),
                          std::vector<QString>{stored});
            } else {
                EXPECT_EQ(messages->texts(), QStringList{info(15)});
                EXPECT_EQ(readAll(path), before);
            }
            messages->answers.push_back(KeepTheChanges);
            close(doc);
        }
    }
}

// The time column is found by its name, not its place: here CollectTime is grid column 2 and the
// value columns are 1 and 3.
TEST_F(ReportViewTest, TimeColumnIsWhereverTheFileKeepsIt)
{
    // CollectTime third: it takes times, the value columns around it
    // numbers, in a file of time text and in one of milliseconds.
    const qint64 ms = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)).toMSecsSinceEpoch();
    // The first file stores quoted time text, the second a number of milliseconds for the same
    // moment.
    const struct {
        const char* name;
        QString firstTime; // stored CollectTime of the records
    } files[] = {
        {"time text", QStringLiteral("'2026-01-01 08:00:00'")},
        {"milliseconds", QString::number(ms)},
    };
    const struct {
        int column;
        const char* text;
        bool accepted;
    } edits[] = {
        {1, "12.5", true},
        {1, "2021-01-05 10:00:00", false},
        {2, "2021-01-05 10:00:00.250", true},
        {2, "12.5", false},
        {3, "-3", true},
        {3, "2021-01-05 10:00:00", false},
    };
    int n = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = work->path(QStringLiteral("third%1.db").arg(++n));
        // CollectTime is declared without a type, so it keeps text or integer as inserted.
        execSql(path, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, Value1 REAL, CollectTime, Value2 REAL);"
                                     "INSERT INTO DataGrpData VALUES(1, 1.5, %1, 2.5), (2, 3.5, %1, 4.5);")
                          .arg(f.firstTime));
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        // Column 2 gets the width of a time column because it holds CollectTime.
        EXPECT_GE(reportView(doc)->grid()->columnWidth(2), 160);
        for (const auto& e : edits) {
            const QString text = QString::fromUtf8(e.text);
            SCOPED_TRACE(QStringLiteral("column %1 '%2'").arg(e.column).arg(text).toStdString());
            messages->shown.clear();
            // Every edit goes to row 0, RecordNo 1; refused ones must leave the accepted ones
            // before them in place.
            EXPECT_EQ(edit(doc, 0, e.column, text), e.accepted);
            EXPECT_EQ(messages->texts(), e.accepted ? QStringList() : QStringList{info(15)});
            if (e.accepted) {
                EXPECT_EQ(shown(doc, 0, e.column), text);
            }
        }
        // Which storage the store chose is read back rather than assumed.
        const bool numeric = doc->store().numericTime;
        // The row's columns come back joined by '|'; Value2 is REAL, so the -3 typed reads back as
        // -3.0.
        const QString stored = queryRows(path, QStringLiteral("SELECT Value1, CollectTime, Value2 FROM DataGrpData WHERE RecordNo = 1")).front();
        const QString time = numeric ? QString::number(QDateTime(QDate(2021, 1, 5), QTime(10, 0, 0, 250)).toMSecsSinceEpoch())
                                     : QStringLiteral("2021-01-05 10:00:00.250");
        EXPECT_EQ(stored, QStringLiteral("12.5|%1|-3.0").arg(time));
        messages->answers.push_back(KeepTheChanges);
        close(doc);
    }
}

// Every change to the document reaches a second report view on it, not just the first.
TEST_F(ReportViewTest, SecondViewFollowsEveryHint)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 2500));
    ASSERT_NE(doc, nullptr);
    // A second frame and view on the same document, made through the log template.
    CMDIChildWnd* secondFrame = app->pDocLogTemplate->CreateNewFrame(doc, nullptr);
    app->pDocLogTemplate->InitialUpdateFrame(secondFrame, doc, true);
    std::vector<CVantrelView*> views;
    for (CView* view : doc->views())
        views.push_back(qobject_cast<CVantrelView*>(view));
    ASSERT_EQ(views.size(), 2u);

    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"page loaded", [&] { ASSERT_EQ(doc->openPage(2), 0); }},
        {"the same page again", [&] { ASSERT_EQ(doc->openPage(2), 0); }},
        {"record deleted", [&] { ASSERT_EQ(doc->deleteRecord(3), CVantrelDoc::Edited); }},
        {"record added", [&] { ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited); }},
        {"cell changed", [&] { ASSERT_EQ(doc->updateCell(1, 1, QStringLiteral("7")), CVantrelDoc::Edited); }},
        {"alarm-text language", [&] { emit frame->languageSelector()->activated(1); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (CVantrelView* view : views) {
            const CReportGridModel* model = view->gridModel();
            ASSERT_EQ(model->rowCount(), int(doc->page().records.size()));
            // Every 97th row of the page, up to 11 rows of a 1000-row page, rather than all of
            // them.
            for (int row = 0; row < model->rowCount(); row += 97) {
                EXPECT_EQ(model->keyAt(row), doc->page().records[size_t(row)].key);
                // Grid column 1 holds the record's first cell, since column 0 is the key.
                EXPECT_EQ(model->cellText(row, 1), doc->page().records[size_t(row)].cells.value(0));
            }
            EXPECT_EQ(shown(doc, 0, 3), view->gridModel()->data(model->index(0, 3), Qt::DisplayRole).toString());
            EXPECT_EQ(view->shownAlarmTextLanguage(), doc->alarmTextLanguage);
        }
    }
    // The second view also shows the 7 written by the cell step.
    EXPECT_EQ(views[1]->gridModel()->cellText(1, 1), QStringLiteral("7"));
    // The shown alarm text is the store's language-1 text for the key stored in the record's third
    // cell.
    EXPECT_EQ(views[1]->gridModel()->data(views[1]->gridModel()->index(0, 3), Qt::DisplayRole).toString(),
              doc->store().alarmTexts.at(1).at(doc->page().records[0].cells[2]));
}

// An edit that would change nothing returns false, shows no message, leaves dataModified alone and
// does not touch the file.
TEST_F(ReportViewTest, EditsThatChangeNothingWriteNothing)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 5);
    const QByteArray before = readAll(path);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    // The same text again, and the key column.
    EXPECT_FALSE(edit(doc, 0, 2, shown(doc, 0, 2)));
    EXPECT_FALSE(edit(doc, 0, 0, QStringLiteral("77")));
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_FALSE(doc->dataModified);
    EXPECT_EQ(readAll(path), before);
}

// Writing the first value back after a change is a real write: the comparison is with the current
// value, not the one first loaded.
TEST_F(ReportViewTest, ChangingACellBackWritesTheOldValueAgain)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 5);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    const QString original = shown(doc, 0, 2);
    ASSERT_TRUE(edit(doc, 0, 2, QStringLiteral("1.5")));
    ASSERT_TRUE(edit(doc, 0, 2, original));
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 1")),
              std::vector<QString>{original});
    EXPECT_EQ(shown(doc, 0, 2), original);
}

// When the file refuses a write, the cell keeps what the file holds and info 14 is shown.
TEST_F(ReportViewTest, FailedWriteShowsWhatTheFileHolds)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 5);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);

    // Refused by the file itself, before and after an accepted edit.
    execSql(path, QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE OF Value2 ON DataGrpData "
                                 "BEGIN SELECT RAISE(ABORT, 'read only'); END"));
    // A failed write neither sets nor clears dataModified: it stays false, then stays true after
    // the accepted edit.
    for (const bool changedBefore : {false, true}) {
        SCOPED_TRACE(changedBefore ? "after an accepted edit" : "unchanged document");
        if (changedBefore) {
            ASSERT_TRUE(edit(doc, 0, 2, QStringLiteral("3.5")));
        }
        const QString held = shown(doc, 0, 3);
        messages->shown.clear();
        EXPECT_FALSE(edit(doc, 0, 3, QStringLiteral("9.75")));
        EXPECT_EQ(messages->texts(), QStringList{info(14)});
        EXPECT_EQ(shown(doc, 0, 3), held);
        EXPECT_EQ(doc->dataModified, changedBefore);
    }

    // Locked by another process for longer than the store waits.
    sqlite3* other = nullptr;
    // A second connection holds an exclusive lock, so the store's write waits and then fails as
    // busy.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The store's own wait is a minute; the test waits a moment.
    const_cast<CDataOperator&>(doc->store()).db.setBusyTimeout(50);
    messages->shown.clear();
    EXPECT_FALSE(edit(doc, 1, 2, QStringLiteral("8.5")));
    EXPECT_EQ(messages->texts(), QStringList{info(14)});
    // The lock goes before the check below, since the test's own read would wait on it too.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(std::vector<QString>{shown(doc, 1, 2)},
              queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 2")));
    // The edit accepted earlier on row 0 is still shown.
    EXPECT_EQ(shown(doc, 0, 2), QStringLiteral("3.5"));
}

TEST_F(ReportViewTest, TableOfTwoColumnsShowsNoRows)
{
    const QString path = work->path(QStringLiteral("narrow.db"));
    execSql(path, QStringLiteral("CREATE TABLE Log(LogNo INTEGER PRIMARY KEY, OperateTime TEXT);"
                                 "INSERT INTO Log VALUES(1, '2026-01-01 08:00:00');"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    // Both columns count as display columns, and such a table shows no rows.
    EXPECT_EQ(doc->displayColumnCount, 2);
    EXPECT_EQ(reportView(doc)->gridModel()->rowCount(), 0);
}

// Show Report activates the open report, or makes a new one on the document's current page once
// the report is closed.
TEST_F(ReportViewTest, ShowReportActivatesTheGridOrMakesANewOne)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("tank.db"), SampleOptions::Samples, 2500));
    ASSERT_NE(doc, nullptr);
    CVantrelView* first = reportView(doc);
    // A report is already open, so the command only activates it and adds no view.
    EXPECT_TRUE(frame->routeCommand(cmd::ShowReport));
    EXPECT_EQ(doc->views().size(), 1);

    // Moves to page 2 first, so the new report must pick up the document's page, not page 1.
    EXPECT_TRUE(frame->routeCommand(cmd::NextPage));
    EXPECT_TRUE(frame->routeCommand(cmd::DrawCurves));
    ASSERT_EQ(doc->views().size(), 2);
    // Closing the report leaves the document open with its curves.
    first->GetParentFrame()->close();
    // The closed frame goes away through deferred deletion; flushing lets views() drop to one.
    flushDeferredDeletes();
    ASSERT_EQ(doc->views().size(), 1);
    EXPECT_TRUE(messages->shown.empty());

    EXPECT_TRUE(frame->routeCommand(cmd::ShowReport));
    CVantrelView* second = reportView(doc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->shownPage(), 2);
    EXPECT_EQ(second->gridModel()->columns(), doc->page().columns);
    // Pages hold 1000 records, so page 2 starts at key 1001.
    EXPECT_EQ(second->gridModel()->keyAt(0), 1001);
    EXPECT_GE(second->grid()->columnWidth(1), 160);
    EXPECT_EQ(frame->GetActiveView(), second);
}

} // namespace

namespace {

TEST_F(ReportViewTest, TypingIntoACellEndsInTheFileOrInInfo15)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 5);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CVantrelView* view = reportView(doc);
    QTableView* grid = view->grid();
    // Shown so the grid can take focus and open an in-place editor.
    frame->show();
    grid->setFocus();

    const struct {
        const char* typed;
        const char* shownAfter; // nullptr: the old text
        int info;
    } cases[] = {
        {"33.25", "33.25", 0},
        {"abc", nullptr, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString old = shown(doc, 1, 2);
        messages->shown.clear();
        const QModelIndex cell = view->gridModel()->index(1, 2);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        // The editor opened by edit() above, found through the cell's index widget.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), old);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits once control is back in the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(doc, 1, 2), c.shownAfter ? QString::fromUtf8(c.shownAfter) : old);
        if (c.info) {
            EXPECT_EQ(messages->texts(), QStringList{info(c.info)});
        } else {
            EXPECT_TRUE(messages->shown.empty());
        }
    }
    // Only the first case's 33.25 reached the file; "abc" was refused without writing.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 2")),
              std::vector<QString>{QStringLiteral("33.25")});
    EXPECT_TRUE(doc->dataModified);

    // Keys that are accelerators elsewhere (Shift+C closes the document,
    // Ctrl+X ends the program) are text or editing keys inside the editor.
    const QModelIndex cell = view->gridModel()->index(0, 2);
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, 'C', Qt::ShiftModifier);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(editor, 'V', Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text(), QStringLiteral("V"));
    EXPECT_EQ(app->documents().size(), 1u);
    EXPECT_TRUE(app->endCodes.empty());
    // Escape closes the editor without committing the "V".
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

} // namespace
