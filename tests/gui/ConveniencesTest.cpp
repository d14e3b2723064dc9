// What a user of a record viewer expects of the window beside the menus:
// files from the command line and from a drop, page keys, copying a
// selection, the find bar, the status bar's panes and the alarm-text
// languages as the file names them.
#include "DocumentFixture.h"

#include "app/CSelectorComboBox.h"
#include "app/CStatusPanes.h"
#include "common/TestFiles.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"
#include "report/CFindBar.h"
#include "report/CReportGridModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

namespace {

class ConveniencesTest : public DocumentFixture
{
protected:
    // The window in front with the grid of `doc` focused, so keys reach
    // the shortcuts as they do for a user.
    QTableView* focusGrid(CVantrelDoc* doc)
    {
        frame->show();
        QApplication::setActiveWindow(frame);
        QTableView* grid = reportView(doc)->grid();
        grid->setFocus();
        // Command states as the event loop brings them up to date.
        QCoreApplication::processEvents();
        return grid;
    }
    QString shown(CVantrelDoc* doc, int row, int column) const
    {
        const CReportGridModel* model = reportView(doc)->gridModel();
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }
    QStringList openPaths() const
    {
        QStringList paths;
        for (CDocument* doc : app->documents())
            paths << QFileInfo(doc->GetPathName()).fileName();
        return paths;
    }
};

TEST_F(ConveniencesTest, FilesFromTheCommandLineOpenInTurnAndAMissingOneIsNamed)
{
    const QString a = sample(QStringLiteral("a.db"), SampleOptions::Samples, 5);
    const QString b = sample(QStringLiteral("b.db"), SampleOptions::Alarms, 5);
    work->writeFile(QStringLiteral("data/notes.db"), "a text file, not a database\n");
    // `vantrel data/a.db /…/b.db data/notes.db data/none.db data/a.db`,
    // from the working folder: relative and absolute paths, a file that is
    // no database, one that names nothing, one given twice. The refusals
    // name their files: "not a valid data-record file" alone did not say
    // which of several.
    const int opened = app->openFiles({QStringLiteral("data/a.db"), b, QStringLiteral("data/notes.db"),
                                       QStringLiteral("data/none.db"), QStringLiteral("data/a.db")});
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(openPaths(), (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db")}));
    EXPECT_EQ(findDocument(a)->GetPathName(), QFileInfo(a).absoluteFilePath());
    EXPECT_EQ(messages->texts(),
              (QStringList{info(4) + QStringLiteral("\n\n")
                               + QDir::toNativeSeparators(work->path(QStringLiteral("data/notes.db"))),
                           info(24) + u'\n' + QDir::toNativeSeparators(work->path(QStringLiteral("data/none.db")))}));
    // Opened again last, a.db is in front.
    EXPECT_EQ(frame->GetActiveDocument(), findDocument(a));
}

TEST_F(ConveniencesTest, DroppedFilesOpenAndOtherDropsAreRefused)
{
    const QString a = sample(QStringLiteral("a.db"), SampleOptions::Samples, 5);
    const QString b = sample(QStringLiteral("b.db"), SampleOptions::OperationLogs, 5);
    EXPECT_TRUE(frame->acceptDrops());
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(frame, &enter);
        if (enter.isAccepted()) {
            QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(frame, &dropped);
        }
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/a.db"))}));
    EXPECT_TRUE(app->documents().empty());
    EXPECT_TRUE(drop({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/c.db")), QUrl::fromLocalFile(b)}));
    EXPECT_EQ(openPaths(), (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db")}));
    EXPECT_TRUE(messages->shown.empty());
    frame->hide();
}

TEST_F(ConveniencesTest, PageKeysTurnPagesAndCtrlGGoesToThePageSelector)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("tank.db"), SampleOptions::Samples, 3500));
    ASSERT_NE(doc, nullptr);
    QTableView* grid = focusGrid(doc);
    // Ctrl+Home and Ctrl+End are the first and the last record of the file
    // (3500 records, pages of 1000: the last is row 499 of page 4), its row
    // selected, at the ends of the file as anywhere else.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;  // after the key
        int row;   // the current row after it, -1: not looked at
    } steps[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, 2, -1}, {Qt::Key_Right, Qt::AltModifier, 3, -1},
        {Qt::Key_End, Qt::ControlModifier, 4, 499},     {Qt::Key_End, Qt::ControlModifier, 4, 499},
        {Qt::Key_PageUp, Qt::ControlModifier, 3, -1},   {Qt::Key_Left, Qt::AltModifier, 2, -1},
        {Qt::Key_Home, Qt::ControlModifier, 1, 0},      {Qt::Key_Home, Qt::ControlModifier, 1, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
        if (s.row == 0)
            grid->setCurrentIndex(grid->model()->index(700, 2)); // somewhere else on the page
        QTest::keyClick(grid, s.key, s.modifiers);
        EXPECT_EQ(doc->currentPage, s.page);
        EXPECT_EQ(frame->pageSelector()->currentIndex(), s.page - 1);
        if (s.row >= 0) {
            EXPECT_EQ(grid->currentIndex().row(), s.row);
            const QModelIndexList rows = grid->selectionModel()->selectedRows();
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.front().row(), s.row);
            EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        }
    }
    EXPECT_TRUE(messages->shown.empty());
    // At the first page the key says so, as the toolbar button does.
    QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(messages->texts(), QStringList{info(7)});

    QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
    QLineEdit* number = frame->pageSelector()->lineEdit();
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(number->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(number, QStringLiteral("3"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(doc->currentPage, 3);
    // The page chosen, the keys go to the grid again: Ctrl+End there is
    // the last record, not the end of the selector's text.
    EXPECT_TRUE(grid->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(doc->currentPage, 4);
    EXPECT_EQ(grid->currentIndex().row(), 499);
    // From the selector itself, too.
    QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(number->hasFocus());
    QTest::keyClick(number, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(doc->currentPage, 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(messages->texts(), QStringList{info(7)});
    frame->hide();
}

// Cells edit (READONLY=0), so the editor's own Ctrl+C can be tried.
class CopyTest : public ConveniencesTest
{
protected:
    QByteArray settingsFile() const override { return "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n"; }
};

TEST_F(CopyTest, CtrlCCopiesTheSelectionWithItsColumnNamesAndTheEditorKeepsItsOwn)
{
    const QString path = sample(QStringLiteral("log.db"), SampleOptions::OperationLogs, 10);
    // A tab or a line break inside a cell would split it in a spreadsheet.
    execSql(path, QStringLiteral("UPDATE NewUserOperationLogs SET Detail = 'two' || char(9) || 'parts'"
                                 " || char(10) || 'and lines' WHERE LogNo = 7"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    QTableView* grid = focusGrid(doc);
    QAbstractItemModel* model = grid->model();
    QItemSelectionModel* selection = grid->selectionModel();
    // Rows 2 and 3 from the key to the user, then Ctrl+click on the detail
    // of row 6: the cells of the rows and columns around it stay empty.
    selection->select(QItemSelection(model->index(2, 0), model->index(3, 2)), QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(model->index(6, 4), QItemSelectionModel::Select);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QString expected = QStringLiteral("LogNo\tOperateTime\tUserName\tDetail\n")
                             + QStringList{shown(doc, 2, 0), shown(doc, 2, 1), shown(doc, 2, 2), QString()}.join(u'\t')
                             + u'\n'
                             + QStringList{shown(doc, 3, 0), shown(doc, 3, 1), shown(doc, 3, 2), QString()}.join(u'\t')
                             + u'\n' + QStringLiteral("\t\t\ttwo parts and lines\n");
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Inside a cell editor Ctrl+C copies the editor's selected text.
    const QModelIndex cell = model->index(1, 2);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setSelection(0, 3);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), shown(doc, 1, 2).left(3));
    QTest::keyClick(editor, Qt::Key_Escape);
    frame->hide();
}

TEST_F(ConveniencesTest, FindBarMovesFromMatchToMatchOnThePage)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("tank.db"), SampleOptions::Samples, 30));
    ASSERT_NE(doc, nullptr);
    QTableView* grid = focusGrid(doc);
    CFindBar* bar = reportView(doc)->findBarWidget();
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    QLineEdit* field = bar->edit();
    EXPECT_TRUE(field->hasFocus());
    QLabel* notFound = bar->findChild<QLabel*>(QStringLiteral("findNotFound"));
    ASSERT_NE(notFound, nullptr);

    // Records 11 to 20 were taken at 08:00:10 … 08:00:19; the search goes
    // on from the cell found last, either way, and round the page.
    const struct {
        const char* text;  // typed over the old text; nullptr: the same text again
        bool backwards;
        int row;           // of the current cell afterwards
        bool found;
    } steps[] = {
        {"08:00:1", false, 10, true}, {nullptr, false, 11, true},  {nullptr, true, 10, true},
        {nullptr, true, 19, true},    {"08:00:00", false, 0, true}, {"no such text", false, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text ? s.text : "again");
        if (s.text) {
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(s.text));
        }
        QTest::keyClick(field, Qt::Key_Return, s.backwards ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(grid->currentIndex().row(), s.row);
        EXPECT_EQ(notFound->isVisible(), !s.found);
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(grid->currentIndex().column(), 1);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    frame->hide();
}

TEST_F(ConveniencesTest, StatusBarShowsTheActiveFilesCountsAndSelection)
{
    frame->show();
    CVantrelDoc* alarms = open(sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 40));
    CVantrelDoc* tank = open(sample(QStringLiteral("tank.db"), SampleOptions::Samples, 2500));
    ASSERT_NE(tank, nullptr);
    CStatusPanes* panes = frame->statusBarPanes();
    const auto shownPanes = [&] {
        return QStringList{panes->records->text(), panes->page->text(), panes->selection->text()};
    };
    EXPECT_EQ(shownPanes(), (QStringList{"2500 records", "Page 1 of 3", ""}));

    QTableView* grid = reportView(tank)->grid();
    grid->selectionModel()->select(grid->model()->index(4, 2), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(panes->selection->text(), QStringLiteral("Record 5"));
    grid->selectionModel()->select(grid->model()->index(6, 1), QItemSelectionModel::Select);
    EXPECT_EQ(panes->selection->text(), QStringLiteral("2 records selected"));
    // A new page shows other records: nothing is selected on it.
    frame->routeCommand(cmd::NextPage);
    EXPECT_EQ(shownPanes(), (QStringList{"2500 records", "Page 2 of 3", ""}));
    // The added record is the one selected.
    frame->routeCommand(cmd::AddRecord);
    EXPECT_EQ(shownPanes(), (QStringList{"2501 records", "Page 3 of 3", "Record 2501"}));

    // The other file in front: its counts; the curves in front: no selection.
    reportView(alarms)->GetParentFrame()->ActivateFrame(-1);
    frame->updateCommandUI();
    EXPECT_EQ(shownPanes(), (QStringList{"40 records", "Page 1 of 1", ""}));
    reportView(tank)->GetParentFrame()->ActivateFrame(-1);
    grid->selectionModel()->select(grid->model()->index(0, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(panes->selection->text(), QStringLiteral("Record 2001"));
    ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
    EXPECT_EQ(shownPanes(), (QStringList{"2501 records", "Page 3 of 3", ""}));

    messages->answers = {KeepTheChanges};
    close(tank);
    close(alarms);
    EXPECT_EQ(shownPanes(), (QStringList{"", "", ""}));
}

TEST_F(ConveniencesTest, AlarmLanguagesAreNamedByTheFileAndTheChoiceHoldsForTheRun)
{
    // A file whose text table names its languages, and one that does not.
    const QString named = sample(QStringLiteral("named.db"), SampleOptions::Alarms, 10);
    execSql(named, QStringLiteral("ALTER TABLE AlarmTextTable RENAME COLUMN Language1 TO \"中文\";"
                                  "ALTER TABLE AlarmTextTable RENAME COLUMN Language2 TO English"));
    const QString plain = sample(QStringLiteral("plain.db"), SampleOptions::Alarms, 10);
    CSelectorComboBox* box = frame->languageSelector();

    // Nothing to choose until an alarm file with texts is in front.
    CVantrelDoc* samples = open(sample(QStringLiteral("samples.db"), SampleOptions::Samples, 10));
    ASSERT_NE(samples, nullptr);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QString());

    CVantrelDoc* first = open(named);
    ASSERT_NE(first, nullptr);
    frame->updateCommandUI();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QStringLiteral("中文"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("中文"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("English"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("Language3"));
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_EQ(shown(first, 0, 3), QStringLiteral("Tank 1 level high"));

    // A file opened later shows the language chosen, under the names it
    // gives (none: Language1 …).
    CVantrelDoc* second = open(plain);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->alarmTextLanguage, 1);
    EXPECT_EQ(shown(second, 0, 3), QStringLiteral("Tank 1 level high"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("Language1"));
    EXPECT_EQ(box->currentIndex(), 1);
    // Chosen with the second in front, the language holds for the first.
    emit box->activated(2);
    EXPECT_EQ(shown(first, 0, 3), QStringLiteral("L3 alarm 1"));
    reportView(first)->GetParentFrame()->ActivateFrame(-1);
    EXPECT_EQ(box->itemText(1), QStringLiteral("English"));

    // The sample file in front again: blank and disabled; back on an alarm
    // file the language chosen shows.
    reportView(samples)->GetParentFrame()->ActivateFrame(-1);
    frame->updateCommandUI();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QString());
    reportView(first)->GetParentFrame()->ActivateFrame(-1);
    frame->updateCommandUI();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentIndex(), 2);

    // An alarm file whose text table is empty has no texts to choose among.
    const QString textless = sample(QStringLiteral("textless.db"), SampleOptions::Alarms, 5);
    execSql(textless, QStringLiteral("DELETE FROM AlarmTextTable"));
    ASSERT_NE(open(textless), nullptr);
    frame->updateCommandUI();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QString());
}

} // namespace
