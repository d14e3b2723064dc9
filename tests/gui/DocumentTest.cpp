// Opening, saving and closing data-record files: the backup working copy,
// the refusals in their order, the settings read at open and what closing
// a changed file keeps or restores.
#include "DocumentFixture.h"

#include "report/CReportGridModel.h"
#include "app/CSetMaxRowDlg.h"
#include "app/CSelectorComboBox.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>

#include <functional>

namespace {

class DocumentTest : public DocumentFixture
{
protected:
    // Cells are editable (READONLY=0), and a line range of type 2 from -5.5 to 120 is set, which
    // the open test reads back into the document.
    QByteArray settingsFile() const override
    {
        return "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n"
               "[LineSet]\nRANGETYPE=2\nRANGEMIN=-5.5\nRANGEMAX=120\n";
    }

    // Every record of the sample table, in key order.
    static std::vector<QString> records(const QString& path)
    {
        // Ordered by RecordNo, so two reads of unchanged tables compare equal row for row.
        return queryRows(path, QStringLiteral("SELECT * FROM DataGrpData ORDER BY RecordNo"));
    }

    // Edits value column 2 of the first row through the grid.
    bool editFirstValue(CVantrelDoc* doc, const QString& text)
    {
        CReportGridModel* model = reportView(doc)->gridModel();
        // Index column 0 is the key, so column 2 is the second value column; false when the model
        // refuses the edit.
        return model->setData(model->index(0, 2), text, Qt::EditRole);
    }
};

TEST_F(DocumentTest, OpenReadsTheFileIntoTheDocumentAndTheWindow)
{
    // A dot in the folder name must not cut the title.
    const QString path = sample(QStringLiteral("line.v2/tank.db"), SampleOptions::Samples, 2500);
    CVantrelDoc* doc = openThroughDialog(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(messages->shown.empty());

    EXPECT_EQ(doc->fileKind, SampleData);
    EXPECT_EQ(doc->recordCount, 2500);
    EXPECT_EQ(doc->rowsPerPage, 1000);
    // The default page size of 1000 splits 2500 records into 1000, 1000 and 500, hence 3 pages.
    EXPECT_EQ(doc->pageCount, 3);
    EXPECT_EQ(doc->currentPage, 1);
    EXPECT_EQ(doc->rebuildColumns, 1);
    EXPECT_EQ(doc->fileTitle, QStringLiteral("tank"));
    EXPECT_EQ(doc->userFilePath, path);
    EXPECT_EQ(doc->page().records.size(), 1000u);
    EXPECT_EQ(doc->displayColumnCount, doc->page().columns.size());

    // Every displayed column is offered as a shown curve, black and solid.
    ASSERT_EQ(doc->curveList.size(), size_t(doc->page().columns.size()));
    int i = 0;
    for (const CurveSelection& curve : doc->curveList) {
        EXPECT_EQ(curve.name, doc->page().columns[i++]);
        EXPECT_EQ(curve.shown, 1);
        EXPECT_EQ(doc->curveStyles.at(curve.name).colour, 0);
        EXPECT_EQ(doc->curveStyles.at(curve.name).lineType, 0);
    }
    EXPECT_EQ(doc->rangeType, 2);
    EXPECT_EQ(doc->rangeMin, QStringLiteral("-5.5"));
    EXPECT_EQ(doc->rangeMax, QStringLiteral("120"));
    // No unit is set in the settings, so the default "0.0" is expected.
    EXPECT_EQ(doc->rangeUnit, QStringLiteral("0.0"));

    // Looking costs no copy: the safety copy waits for the first write.
    // The journal is there, empty, from the open on.
    EXPECT_FALSE(doc->hasBackup());
    EXPECT_TRUE(doc->workingCopyPath.isEmpty());
    // The journal is the only file in the temp folder, named after the data file plus ".journal".
    EXPECT_EQ(QDir(app->tempFolderPath).entryList(QDir::Files), QStringList{QStringLiteral("tank.db.journal")});
    EXPECT_FALSE(doc->changeJournal().hasChanges());

    // The newest recent entry is the absolute path, not the path as given.
    EXPECT_EQ(app->recentFileList().files().value(0), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(frame->pageSelector()->count(), 3);
    // Index 0 of the selector is page 1.
    EXPECT_EQ(frame->pageSelector()->currentIndex(), 0);

    CVantrelView* view = reportView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownPage(), 1);
    EXPECT_EQ(view->gridModel()->rowCount(), 1000);

    // While the document is active its pages and views are usable, and so
    // is the page size, for the files opened afterwards.
    for (int id : {cmd::FirstPage, cmd::PreviousPage, cmd::NextPage, cmd::LastPage, cmd::PageSelector,
                   cmd::ShowReport, cmd::DrawCurves, cmd::MergeFiles, cmd::RowsPerPage}) {
        // Streaming the id names the command whose check failed.
        EXPECT_TRUE(frame->queryCommandState(id).enabled) << id;
    }
    EXPECT_TRUE(frame->pageSelector()->isEnabled());
    // The alarm-text language belongs to alarm files.
    EXPECT_FALSE(frame->queryCommandState(cmd::LanguageSelector).enabled);
}

TEST_F(DocumentTest, RefusedFilesSayWhyOnceAndLeaveNoDocument)
{
    // Never created, so nothing exists at this path.
    const QString notThere = work->path(QStringLiteral("data/missing.db"));
    const QString text = work->path(QStringLiteral("data/notes.db"));
    work->writeFile(QStringLiteral("data/notes.db"), "this is a text file, not a database\n");
    const QString empty = sample(QStringLiteral("empty.db"), SampleOptions::Samples, 1);
    // The table is kept but emptied, which is refused with a different message (2) than files with
    // no usable table (4).
    execSql(empty, QStringLiteral("DELETE FROM DataGrpData"));
    const QString noTable = work->path(QStringLiteral("data/blank.db"));
    // Only a user_version is written, so the file is a database with no tables.
    execSql(noTable, QStringLiteral("PRAGMA user_version = 1"));

    const struct {
        const char* name;
        QString path;
        int info;          // 0: no message
        const char* log;   // nullptr: nothing logged
    } cases[] = {
        {"nothing at the path", notThere, 0, "File is not exists ."},
        {"a text file named .db", text, 4, nullptr},
        {"a database without tables", noTable, 4, nullptr},
        {"an empty DataGrpData table", empty, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each case sees only the messages of its own open.
        messages->shown.clear();
        EXPECT_EQ(open(c.path), nullptr);
        // A document made and dropped during a refused open must be gone before the checks on
        // app->documents().
        flushDeferredDeletes();
        if (c.info) {
            // Naming the file: several may open from one command line.
            EXPECT_EQ(messages->texts(), QStringList{info(c.info) + QStringLiteral("\n\n") + c.path});
        } else {
            EXPECT_TRUE(messages->shown.empty());
        }
        if (c.log) {
            EXPECT_TRUE(logged(QString::fromUtf8(c.log)));
        }
        // A file that did not open is not offered again.
        EXPECT_FALSE(app->recentFileList().files().contains(QFileInfo(c.path).absoluteFilePath()));
        EXPECT_TRUE(app->documents().empty());
        EXPECT_EQ(frame->GetActiveDocument(), nullptr);
    }
}

TEST_F(DocumentTest, BackupThatCannotBeWrittenRefusesEveryWrite)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    const QByteArray before = readAll(path);
    // The temp folder is pointed at a missing path before the open, so the safety copy can never
    // be written.
    app->tempFolderPath = work->path(QStringLiteral("no/such/folder"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    // Without a backup Cancel at close could not put the file back, so
    // nothing is written.
    EXPECT_FALSE(editFirstValue(doc, QStringLiteral("42.5")));
    // The refused edit shows info 14 exactly once.
    EXPECT_EQ(messages->texts(), QStringList{info(14)});
    // Adding and deleting are refused with NoBackup as well.
    EXPECT_EQ(doc->addRecord(), CVantrelDoc::NoBackup);
    EXPECT_EQ(doc->deleteRecord(0), CVantrelDoc::NoBackup);
    EXPECT_TRUE(logged(QStringLiteral("Copy temp file failed .")));
    EXPECT_FALSE(doc->dataModified);
    // The grid still shows all 10 records, so the refused delete removed no row.
    EXPECT_EQ(reportView(doc)->gridModel()->rowCount(), 10);
    close(doc);
    // The file's bytes are unchanged after the close.
    EXPECT_EQ(readAll(path), before);
}

TEST_F(DocumentTest, SafetyCopyIsTakenAtTheFirstWriteAndUndoPutsTheRecordsBack)
{
    // Looked at and paged through, then closed: never copied, nothing asked.
    const QString looked = sample(QStringLiteral("looked.db"), SampleOptions::Samples, 2500);
    CVantrelDoc* doc = open(looked);
    ASSERT_NE(doc, nullptr);
    // 0 means the page opened; page 3 exists for 2500 records at 1000 per page.
    ASSERT_EQ(doc->openPage(3), 0);
    close(doc);
    EXPECT_TRUE(messages->shown.empty());
    // An empty temp folder means no copy was taken and the journal went with the document.
    EXPECT_TRUE(QDir(app->tempFolderPath).isEmpty());

    const struct {
        const char* name;
        std::function<bool(CVantrelDoc*)> write;
    } writes[] = {
        {"cell edit", [this, edits = 0](CVantrelDoc* d) mutable { return editFirstValue(d, QString::number(++edits) + ".25"); }},
        {"add", [](CVantrelDoc* d) { return d->addRecord() == CVantrelDoc::Edited; }},
        {"delete", [](CVantrelDoc* d) { return d->deleteRecord(0) == CVantrelDoc::Edited; }},
    };
    int n = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // A new file for each kind of write, so each starts from untouched records.
        const QString path = sample(QStringLiteral("written%1.db").arg(++n), SampleOptions::Samples, 2500);
        const std::vector<QString> atOpen = records(path);
        doc = open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->hasBackup());
        ASSERT_TRUE(w.write(doc));
        ASSERT_TRUE(doc->hasBackup());
        const QString backup = doc->workingCopyPath;
        // The copy lives in the application's temp folder.
        EXPECT_EQ(QFileInfo(backup).absolutePath(), QFileInfo(app->tempFolderPath).absoluteFilePath());
        // The copy holds the records as they were at open, not as they are after the first write.
        EXPECT_EQ(records(backup), atOpen);
        // A second write keeps the copy of the file as it was at first.
        ASSERT_TRUE(w.write(doc));
        EXPECT_EQ(records(backup), atOpen);
        // The writes reached the file itself, so the undo below has something to put back.
        ASSERT_NE(records(path), atOpen);

        messages->shown.clear();
        // The queued answer is taken by the single question the close asks.
        messages->answers.push_back(UndoTheChanges);
        close(doc);
        ASSERT_EQ(messages->shown.size(), 1u);
        // startsWith, because the question may carry more text after the info text.
        EXPECT_TRUE(messages->shown[0].text.startsWith(info(16)));
        EXPECT_EQ(records(path), atOpen);
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_TRUE(QDir(app->tempFolderPath).isEmpty());
    }
}

TEST_F(DocumentTest, PageSizeComesFromTheSettingAtOpen)
{
    // The setting is read at start-up; a value the rows-per-page dialog
    // would refuse counts as the default, so files still open.
    const struct {
        // Each case gives the setting, the record count and the expected page size, page count and
        // rows on the last page; "0", "-5", "abc" and "100001" fall back to 1000, while "100000"
        // is taken.
        const char* maxRow; // nullptr: no MaxRowSinglePage section
        int records;
        int rowsPerPage;
        int pages;
        int lastPageRows;
    } cases[] = {
        {nullptr, 2500, 1000, 3, 500},
        {nullptr, 2000, 1000, 2, 1000},
        {nullptr, 1, 1000, 1, 1},
        {"250", 1000, 250, 4, 250},
        {"100000", 2500, 100000, 1, 2500},
        {"0", 2500, 1000, 3, 500},
        {"-5", 2500, 1000, 3, 500},
        {"abc", 2500, 1000, 3, 500},
        {"100001", 2500, 1000, 3, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxRow ? c.maxRow : "no setting");
        // The setting is read only at start-up, so the application is restarted with the new
        // settings file.
        app.reset();
        QByteArray settings = "[VantrelTool]\nLANGUAGEID=1\n";
        if (c.maxRow)
            settings += QByteArray("[MaxRowSinglePage]\nMAXROW=") + c.maxRow + "\n";
        work->writeFile(QStringLiteral("RoruDize.ini"), settings);
        app = std::make_unique<TestApp>();
        ASSERT_TRUE(app->start(work->path(QStringLiteral("bin"))));
        // The old frame pointer belonged to the destroyed application.
        frame = static_cast<CMainFrame*>(app->mainFrame());

        CVantrelDoc* doc = open(sample(QStringLiteral("records.db"), SampleOptions::Samples, c.records));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->rowsPerPage, c.rowsPerPage);
        EXPECT_EQ(doc->pageCount, c.pages);
        EXPECT_EQ(frame->pageSelector()->count(), c.pages);
        // The last page holds the remainder, e.g. 2500 at 1000 per page leaves 500.
        EXPECT_EQ(doc->openPage(c.pages), 0);
        EXPECT_EQ(doc->page().records.size(), size_t(c.lastPageRows));
        // One page past the last returns -1, and the document stays on its last page.
        EXPECT_EQ(doc->openPage(c.pages + 1), -1);
        EXPECT_EQ(doc->currentPage, c.pages);
        close(doc);
    }
    // The refused page openings leave this entry in the log.
    EXPECT_TRUE(logged(QStringLiteral("Current page error.")));
}

TEST_F(DocumentTest, NewPageSizeServesFilesOpenedAfterwards)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 900);
    CVantrelDoc* first = open(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pageCount, 1);

    // Changed while a file is open: the open file keeps its page size.
    {
        // Scripts the modal dialog: types 300, presses OK, and returns the dialog's result as its
        // exit code; the answer holds only inside this block.
        DialogAnswer answer([](QDialog& dialog) {
            auto& rows = static_cast<CSetMaxRowDlg&>(dialog);
            rows.edit->setText(QStringLiteral("300"));
            rows.OnOK();
            return dialog.result();
        });
        EXPECT_TRUE(frame->routeCommand(cmd::RowsPerPage));
    }
    EXPECT_EQ(app->maxRowsPerPage, 300);
    // The open document keeps the page size it read at open.
    EXPECT_EQ(first->rowsPerPage, 1000);
    EXPECT_EQ(first->pageCount, 1);
    close(first);
    CVantrelDoc* second = open(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rowsPerPage, 300);
    // 900 records at 300 per page give 3 pages.
    EXPECT_EQ(second->pageCount, 3);
}

TEST_F(DocumentTest, SavedEditsCloseWithoutAQuestion)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(editFirstValue(doc, QStringLiteral("42.5")));
    EXPECT_TRUE(doc->dataModified);
    // Saving clears dataModified, so the close below asks nothing.
    EXPECT_TRUE(frame->routeCommand(cmd::FileSave));
    EXPECT_FALSE(doc->dataModified);
    close(doc);
    EXPECT_TRUE(messages->shown.empty());
    // Grid column 2 of the first row is stored as Value1 of RecordNo 1.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo = 1")),
              std::vector<QString>{QStringLiteral("42.5")});
}

TEST_F(DocumentTest, ClosingAChangedFileKeepsOrUndoesTheChanges)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Keep keeps the changes" : "Undo puts the records back");
        const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 2500);
        const std::vector<QString> atOpen = records(path);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(editFirstValue(doc, QStringLiteral("-7.25")));
        // Deletes the second row, so the close has both an edit and a delete to keep or undo.
        ASSERT_EQ(doc->deleteRecord(1), CVantrelDoc::Edited);
        const QString backup = doc->workingCopyPath;
        const std::vector<QString> changed = records(path);
        ASSERT_NE(changed, atOpen);

        messages->shown.clear();
        messages->answers.push_back(keep ? KeepTheChanges : UndoTheChanges);
        close(doc);
        ASSERT_EQ(messages->shown.size(), 1u);
        // The close question offers the keep/undo choices.
        EXPECT_EQ(messages->shown[0].buttons, uilib::MessageButtons::Choices);
        EXPECT_EQ(records(path), keep ? changed : atOpen);
        // The copy and the journal go with their document.
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_TRUE(QDir(app->tempFolderPath).isEmpty());
        EXPECT_TRUE(app->documents().empty());
    }
}

TEST_F(DocumentTest, UndoNeedsNoSafetyCopy)
{
    // The copy is a last resort kept aside, never copied back: the undo
    // works from the journal alone.
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    const std::vector<QString> atOpen = records(path);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(editFirstValue(doc, QStringLiteral("4.5")));
    // Deleting the copy shows that the undo below relies on the journal alone.
    ASSERT_TRUE(QFile::remove(doc->workingCopyPath));
    messages->answers.push_back(UndoTheChanges);
    close(doc);
    EXPECT_EQ(records(path), atOpen);
    EXPECT_TRUE(app->documents().empty());
}

TEST_F(DocumentTest, TwoFilesOfOneNameKeepTheirOwnJournals)
{
    const QString a = sample(QStringLiteral("line1/data.db"), SampleOptions::Samples, 20);
    SampleOptions other;
    other.rows = 30;
    // A different column count for the second file, so the two files do not hold the same records.
    other.valueColumns = 2;
    const QString b = sample(QStringLiteral("line2/data.db"), other);
    const std::vector<QString> aBefore = records(a);
    const std::vector<QString> bBefore = records(b);

    CVantrelDoc* docA = open(a);
    CVantrelDoc* docB = open(b);
    ASSERT_NE(docA, nullptr);
    ASSERT_NE(docB, nullptr);
    ASSERT_TRUE(editFirstValue(docA, QStringLiteral("1.5")));
    ASSERT_TRUE(editFirstValue(docB, QStringLiteral("2.5")));
    // Files of the same name in different folders still get separate copies and journals.
    EXPECT_NE(docA->workingCopyPath, docB->workingCopyPath);
    EXPECT_NE(docA->changeJournal().path(), docB->changeJournal().path());
    EXPECT_EQ(records(docA->workingCopyPath), aBefore);
    EXPECT_EQ(records(docB->workingCopyPath), bBefore);

    // One answer per close, taken in order.
    messages->answers = {UndoTheChanges, UndoTheChanges};
    close(docA);
    close(docB);
    EXPECT_EQ(records(a), aBefore);
    EXPECT_EQ(records(b), bBefore);
}

TEST_F(DocumentTest, RecentFilesListTheOpenedFilesNewestFirst)
{
    const QString a = sample(QStringLiteral("a.db"), SampleOptions::Samples, 5);
    // An alarm file, so the list mixes file kinds.
    const QString b = sample(QStringLiteral("b.db"), SampleOptions::Alarms, 5);
    CVantrelDoc* docA = openThroughDialog(a);
    CVantrelDoc* docB = openThroughDialog(b);
    ASSERT_NE(docA, nullptr);
    ASSERT_NE(docB, nullptr);
    EXPECT_EQ(app->recentFileList().files().mid(0, 2),
              (QStringList{QFileInfo(b).absoluteFilePath(), QFileInfo(a).absoluteFilePath()}));
    close(docA);

    // Opening from the list opens the file again as a new document.
    app->OnOpenRecentFile(1);
    CVantrelDoc* again = findDocument(a);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->userFilePath, QFileInfo(a).absoluteFilePath());
    EXPECT_EQ(again->fileKind, SampleData);
    // Reopening a moves it back to the front of the list.
    EXPECT_EQ(app->recentFileList().files().value(0), QFileInfo(a).absoluteFilePath());
}

} // namespace
