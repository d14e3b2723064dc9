// The CSV commands in the window: saving the current page and all pages,
// importing an exported file and a plain one, and cancelling long work.
#include "DocumentFixture.h"

#include "report/CReportGridModel.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangKeys.h"

#include <QDir>

#include <numeric>

namespace {

// Adds to DocumentFixture a file-dialog hook that records each dialog's caption in `captions`,
// plus helpers to read a written CSV and list a folder. Tests clear `captions` and
// `messages->shown` before the command they check, so the counts they compare cover that one
// command only.
class CsvFileCommandsTest : public DocumentFixture
{
protected:
    // Answers every file dialog with `path`, recording its caption.
    void answerFilesWith(const QString& path)
    {
        // `path` is captured by value, so the answer outlives the caller's string. Every dialog
        // opened while this hook is set gets the same answer, so one command that asks twice would
        // get the same path twice.
        uilib::setFileDialogResponder([this, path](const uilib::FileDialogRequest& request) {
            captions << request.caption;
            return path;
        });
    }
    void TearDown() override
    {
        // The responders are hooks set through uilib and not owned by the fixture. Resetting both
        // before the base TearDown means no lambda that captured a finished test's locals by
        // reference (`reported`, `calls`, `asked`, `c`) stays installed for later code.
        uilib::setFileDialogResponder({});
        uilib::setProgressResponder({});
        DocumentFixture::TearDown();
    }
    // Always looks up language 1 in the ExportDlg section, even in the Chinese subclass. That is
    // why the Chinese test calls languageText(0, ...) itself.
    QString exportText(int key) const { return languageText(1, langkeys::ExportDlg, key); }
    // Splits on '\n' only, so each line keeps its trailing '\r'. For example, "h\r\n1\r\n" gives
    // "h\r", "1\r" and an empty piece; the empty piece is dropped, leaving 2 lines.
    static QList<QByteArray> lines(const QString& csv)
    {
        QList<QByteArray> all = readAll(csv).split('\n');
        if (!all.isEmpty() && all.back().isEmpty())
            all.pop_back();
        return all;
    }
    QStringList folderEntries(const QString& folder) const
    {
        // Hidden files are listed too, so a leftover hidden file would also fail a comparison.
        // Sorting by name lets callers compare against a literal list.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Captions of the file dialogs asked for since the last clear, in request order.
    QStringList captions;
};

TEST_F(CsvFileCommandsTest, SavesThePageOrAllPagesWithTheTextsTheGridShows)
{
    // Each case's `lines` value traces the page size. A sample page of 2500 records writes 1001
    // lines, one page of 1000 records plus the header. The 30-record alarm file fits on one page,
    // giving 31 lines. Export-all writes records + 1 lines.
    const struct {
        const char* name;
        SampleOptions::Kind kind;
        int records;
        int command;
        int lines;     // header included
        bool marker;   // header ends in 0x02
    } cases[] = {
        {"sample page", SampleOptions::Samples, 2500, cmd::ExportPageCsv, 1001, true},
        {"sample all", SampleOptions::Samples, 2500, cmd::ExportAllCsv, 2501, true},
        {"alarm page", SampleOptions::Alarms, 30, cmd::ExportPageCsv, 31, false},
        {"alarm all", SampleOptions::Alarms, 1500, cmd::ExportAllCsv, 1501, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = sample(QStringLiteral("f%1.db").arg(++n), c.kind, c.records);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        // Alarm texts of the second language in the grid.
        doc->alarmTextLanguage = 1;
        doc->UpdateAllViews(nullptr, 0, nullptr);
        // A copy of the shown page, used to check that exporting every page leaves the document on
        // the page it showed.
        const auto pageBefore = doc->page().records;
        // A name typed without extension gets ".csv".
        const QString csv = work->path(QStringLiteral("out%1").arg(n));
        captions.clear();
        messages->shown.clear();
        answerFilesWith(csv);
        std::vector<qint64> reported;
        // `c` and `reported` are captured by reference and live only for this iteration. Returning
        // true lets the work go on. Only export-all is expected to report progress.
        uilib::setProgressResponder([&](const uilib::ProgressRequest& r) {
            reported.push_back(r.done);
            EXPECT_EQ(r.total, c.records);
            return true;
        });
        frame->routeCommand(c.command);

        // Exactly one dialog, with ExportDlg text 19 as its caption, and text 13 as the only
        // message after a successful save.
        EXPECT_EQ(captions, QStringList{exportText(19)});
        EXPECT_EQ(messages->texts(), QStringList{exportText(13)});
        const QList<QByteArray> written = lines(csv + QStringLiteral(".csv"));
        ASSERT_EQ(written.size(), c.lines);
        // Only the sample kinds write the marker before the header's closing quote; the alarm
        // header ends in a quote and '\r' without it.
        EXPECT_EQ(written.front().endsWith("\x02\"\r"), c.marker);
        EXPECT_TRUE(written.back().endsWith('\r'));
        if (c.command == cmd::ExportAllCsv) {
            // The last progress report equals the record count, so progress reaches the total.
            EXPECT_EQ(reported.back(), c.records);
        } else {
            EXPECT_TRUE(reported.empty());
        }
        // The document still holds the page it shows.
        EXPECT_EQ(doc->page().records, pageBefore);
        if (c.kind == SampleOptions::Alarms) {
            // The fourth field is the text the grid shows, not the key.
            const CReportGridModel* model = reportView(doc)->gridModel();
            // Grid column 3 shows the text for the key held in the record's cell 2. Splitting
            // `written[1]` on ',' finds field 3 only while the earlier fields hold no comma.
            const QString shown = model->data(model->index(0, 3), Qt::DisplayRole).toString();
            EXPECT_NE(shown, doc->page().records.front().cells.value(2));
            const QList<QByteArray> fields = written[1].split(',');
            ASSERT_GT(fields.size(), 3);
            EXPECT_EQ(QString::fromUtf8(fields[3]), u'"' + shown + u'"');
        }
        close(doc);
    }
}

// The save dialogs start in the open file's folder and offer a name that
// says what is saved, as the PNG and PDF dialogs do; the import's starts
// where the file in front lies.
TEST_F(CsvFileCommandsTest, DialogsStartInTheFilesFolderWithANameOffered)
{
    // 13500 samples give enough pages for page 13 to exist. The offered names are built from the
    // file's base name "Line1" and the page number or "all".
    CVantrelDoc* doc = open(sample(QStringLiteral("Line1.db"), SampleOptions::Samples, 13500));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->openPage(13), 0);
    const QString folder = work->path(QStringLiteral("data"));
    const struct {
        int command;
        const char* offered;
    } cases[] = {
        {cmd::ExportPageCsv, "Line1_page13.csv"},
        {cmd::ExportAllCsv, "Line1_all.csv"},
        {cmd::ExportPageXlsx, "Line1_page13.xlsx"},
        {cmd::ExportAllXlsx, "Line1_all.xlsx"},
        {cmd::ImportCsv, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<uilib::FileDialogRequest> requests;
        uilib::setFileDialogResponder([&](const uilib::FileDialogRequest& request) {
            requests.push_back(request);
            return QString(); // cancelled: nothing written
        });
        frame->routeCommand(c.command);
        ASSERT_EQ(requests.size(), 1u);
        // An empty `offered` marks the import, whose dialog starts at the folder itself rather
        // than at a file in it.
        const QString expected = *c.offered ? QDir(folder).filePath(QString::fromLatin1(c.offered)) : folder;
        EXPECT_EQ(QDir::cleanPath(requests.front().directory), QDir::cleanPath(expected));
    }
    // Cancelling each dialog shows no message.
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(CsvFileCommandsTest, NothingToExportAndCancelledDialogWriteNothing)
{
    // Two shown columns are too few to export.
    const QString narrow = work->path(QStringLiteral("data/narrow.db"));
    // The data folder is made first because execSql writes `narrow` into it directly.
    QDir().mkpath(work->path(QStringLiteral("data")));
    execSql(narrow, QStringLiteral("CREATE TABLE Notes(No INTEGER PRIMARY KEY, Text TEXT);"
                                   "INSERT INTO Notes VALUES(1, 'a');"));
    CVantrelDoc* doc = open(narrow);
    ASSERT_NE(doc, nullptr);
    answerFilesWith(work->path(QStringLiteral("never.csv")));
    frame->routeCommand(cmd::ExportPageCsv);
    // No dialog is opened at all: the column check comes before the save dialog, and it reports
    // info text 7.
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(messages->texts(), QStringList{info(7)});
    close(doc);

    doc = open(sample(QStringLiteral("s.db"), SampleOptions::Samples, 10));
    ASSERT_NE(doc, nullptr);
    messages->shown.clear();
    // An empty answer stands for a cancelled dialog. It still counts one caption but shows no
    // message and writes no file.
    answerFilesWith(QString());
    frame->routeCommand(cmd::ExportAllCsv);
    EXPECT_EQ(captions.size(), 1);
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_FALSE(QFileInfo::exists(work->path(QStringLiteral("never.csv"))));
}

// The save dialog lets the user pick the open data-record file itself (or
// a link to it); the export replaced the database with CSV text.
TEST_F(CsvFileCommandsTest, SavingOverTheOpenFileIsRefused)
{
    const QString path = sample(QStringLiteral("line.db"), SampleOptions::Samples, 30);
    const QString link = work->path(QStringLiteral("data/link.db"));
    // A symbolic link to the open file, so the refusal is also checked when the chosen name only
    // points at the file.
    ASSERT_TRUE(QFile::link(path, link));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    const QByteArray before = readAll(path);
    const struct {
        const char* name;
        QString answer;
        int command;
    } cases[] = {
        {"page onto the file", path, cmd::ExportPageCsv},
        {"all pages onto a link to it", link, cmd::ExportAllCsv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages->shown.clear();
        answerFilesWith(c.answer);
        frame->routeCommand(c.command);
        ASSERT_EQ(messages->shown.size(), 1u);
        // The message in the user's language; the core's words in its details.
        EXPECT_EQ(messages->shown.front().text, exportText(3));
        // The details name the path as chosen, the link itself in the second case, not the file it
        // points to.
        EXPECT_EQ(messages->shown.front().detail, c.answer
                                                      + QStringLiteral(": is the data-record file being exported; "
                                                                       "choose another name"));
        // The database bytes and the link both survive the refused export.
        EXPECT_EQ(readAll(path), before);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    // No other file is created next to the database by either refused export.
    EXPECT_EQ(folderEntries(work->path(QStringLiteral("data"))), (QStringList{"line.db", "link.db"}));
    close(doc);
}

TEST_F(CsvFileCommandsTest, CancelledExportOfAllPagesKeepsTheOldFile)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("big.db"), SampleOptions::Samples, 6000));
    ASSERT_NE(doc, nullptr);
    const QString folder = work->path(QStringLiteral("csv"));
    QDir().mkpath(folder);
    const QString csv = QDir(folder).filePath(QStringLiteral("old.csv"));
    writeAll(csv, "what was there before\r\n");
    answerFilesWith(csv);
    int calls = 0;
    // Returns true on calls 1 and 2 and false on call 3, which cancels. EXPECT_LT shows the cancel
    // comes before all 6000 records are written.
    uilib::setProgressResponder([&](const uilib::ProgressRequest& r) {
        EXPECT_LT(r.done, r.total);
        return ++calls < 3;
    });
    frame->routeCommand(cmd::ExportAllCsv);
    // Exactly 3 calls: no progress is asked for after the responder returned false.
    EXPECT_EQ(calls, 3);
    // Cancelling is silent; the joined texts are printed only if a message appeared.
    EXPECT_TRUE(messages->shown.empty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(readAll(csv), QByteArray("what was there before\r\n"));
    // The file the export had begun is gone.
    EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("old.csv")});
}

// Save all after a delete failed on files exported page by page ("page 2
// could not be read"), and after an add one kind of file left the new
// record out: every kind writes what the file holds.
TEST_F(CsvFileCommandsTest, SaveAllWritesEveryRecordAfterAddsAndDeletes)
{
    const struct {
        const char* name;
        SampleOptions::Kind kind;
        int records;
        int adds;
        int deletes;  // of the first page's records
    } cases[] = {
        {"alarms, one deleted from a page and a bit", SampleOptions::Alarms, 1001, 0, 1},
        {"alarms, added to", SampleOptions::Alarms, 20, 1, 0},
        {"samples, added to", SampleOptions::Samples, 20, 1, 0},
        {"samples, added onto a new page and deleted", SampleOptions::Samples, 1000, 2, 3},
        {"operation log, added to", SampleOptions::OperationLogs, 20, 1, 0},
    };
    // A page that reads back empty, its records deleted by another
    // program, is skipped.
    {
        // 1001 alarms fill page 1 with 1000 records and leave 1 on the next page. Deleting the
        // highest AlarmNo outside the document empties that page. The export still succeeds,
        // writing 1000 records plus the header: 1001 lines.
        const QString path = sample(QStringLiteral("shrunk.db"), SampleOptions::Alarms, 1001);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        execSql(path, QStringLiteral("DELETE FROM AlarmTable WHERE AlarmNo = (SELECT max(AlarmNo) FROM AlarmTable)"));
        const QString csv = work->path(QStringLiteral("shrunk.csv"));
        answerFilesWith(csv);
        frame->routeCommand(cmd::ExportAllCsv);
        EXPECT_EQ(messages->texts(), QStringList{exportText(13)});
        EXPECT_EQ(lines(csv).size(), 1001);
        close(doc);
    }
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVantrelDoc* doc = open(sample(QStringLiteral("edited%1.db").arg(++n), c.kind, c.records));
        ASSERT_NE(doc, nullptr);
        // Each add must report Edited, so `recordCount` and the file hold the new record before
        // the export.
        for (int i = 0; i < c.adds; ++i)
            ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited);
        if (c.deletes > 0) {
            ASSERT_EQ(doc->openPage(1), 0);
            // Rows 0 up to deletes − 1 of page 1, filled in by iota: {0, 1, 2} for 3 deletes.
            std::vector<int> rows(size_t(c.deletes));
            std::iota(rows.begin(), rows.end(), 0);
            ASSERT_EQ(doc->deleteRecords(rows), CVantrelDoc::Edited);
        }
        // For example, 1000 + 2 − 3 = 999 records, so the CSV must hold 1000 lines with the
        // header.
        const int expected = c.records + c.adds - c.deletes;
        EXPECT_EQ(doc->recordCount, expected);
        const QString csv = work->path(QStringLiteral("all%1.csv").arg(n));
        answerFilesWith(csv);
        messages->shown.clear();
        frame->routeCommand(cmd::ExportAllCsv);
        EXPECT_EQ(messages->texts(), QStringList{exportText(13)});
        EXPECT_EQ(lines(csv).size(), expected + 1);
        close(doc);
    }
}

TEST_F(CsvFileCommandsTest, ImportOpensTheNewFileAsADocument)
{
    CVantrelDoc* source = open(sample(QStringLiteral("line.db"), SampleOptions::Samples, 40));
    ASSERT_NE(source, nullptr);
    const QString exported = work->path(QStringLiteral("csv/line.csv"));
    QDir().mkpath(work->path(QStringLiteral("csv")));
    answerFilesWith(exported);
    frame->routeCommand(cmd::ExportPageCsv);
    // Three records, including a quoted field holding a comma and an empty last value, under a
    // header of three names.
    work->writeFile(QStringLiteral("csv/plain.csv"), "ID,Name,Value\r\n1,pump,3.5\r\n2,valve,\r\n3,\"fan, left\",7\r\n");

    const struct {
        const char* name;
        QString csv;
        int kind;
        const char* table;
        int records;
        bool withoutDocument;  // every file closed first: the import needs none
    } cases[] = {
        {"exported sample page", exported, SampleData, "DataGrpData", 40, false},
        {"plain CSV", work->path(QStringLiteral("csv/plain.csv")), OperationLog, "Data", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withoutDocument) {
            // After every document is closed, pending deletes are flushed and the command UI
            // refreshed, so the import action's enabled state reflects having no documents.
            app->CloseAllDocuments();
            flushDeferredDeletes();
            frame->updateCommandUI();
            EXPECT_TRUE(app->commandAction(cmd::ImportCsv)->isEnabled());
        }
        // Snapshot of the open documents; the imported one is found afterwards as the document not
        // in this list.
        const std::vector<CDocument*> before = app->documents();
        captions.clear();
        messages->shown.clear();
        answerFilesWith(c.csv);
        frame->routeCommand(cmd::ImportCsv);
        EXPECT_EQ(captions, QStringList{exportText(20)});
        EXPECT_TRUE(messages->shown.empty()) << messages->texts().join(u'|').toStdString();
        CVantrelDoc* imported = nullptr;
        for (CDocument* d : app->documents())
            if (std::find(before.begin(), before.end(), d) == before.end())
                imported = qobject_cast<CVantrelDoc*>(d);
        ASSERT_NE(imported, nullptr);
        // The new file is created in the folder of the CSV it was imported from.
        EXPECT_EQ(QFileInfo(imported->GetPathName()).absolutePath(), QFileInfo(c.csv).absolutePath());
        // The exported page is recognised as SampleData with table DataGrpData. The plain file
        // becomes an OperationLog with table "Data".
        EXPECT_EQ(imported->fileKind, c.kind);
        EXPECT_EQ(imported->store().tableName, QString::fromUtf8(c.table));
        EXPECT_EQ(imported->recordCount, c.records);
        if (c.kind == SampleData) {
            // The page comes back cell for cell.
            EXPECT_EQ(keyedCells(imported->page()), keyedCells(source->page()));
        }
    }
}

TEST_F(CsvFileCommandsTest, FailedOrCancelledImportLeavesNoFileBehind)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("s.db"), SampleOptions::Samples, 10));
    ASSERT_NE(doc, nullptr);
    const QString folder = work->path(QStringLiteral("in"));
    QDir().mkpath(folder);
    // The third line has 3 fields against the header's 2, which the expected details name as
    // "record 3".
    work->writeFile(QStringLiteral("in/long.csv"), "a,b\r\n1,2\r\n1,2,3\r\n");
    QByteArray many = "a,b\r\n";
    // 20000 rows make the import long enough to ask for progress, which is how the cancel case
    // gets to stop it.
    for (int i = 0; i < 20000; ++i)
        many += QByteArray::number(i) + ",x\r\n";
    work->writeFile(QStringLiteral("in/many.csv"), many);

    const struct {
        const char* name;
        QString csv;
        bool cancel;
        int message;         // ExportDlg key, 0 none
        const char* detail;  // what the message's details say
    } cases[] = {
        {"missing file", QDir(folder).filePath(QStringLiteral("none.csv")), false, 21, "no such file"},
        {"record longer than the header", QDir(folder).filePath(QStringLiteral("long.csv")), false, 23, "record 3"},
        {"cancelled", QDir(folder).filePath(QStringLiteral("many.csv")), true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = folderEntries(folder);
        const size_t documents = app->documents().size();
        messages->shown.clear();
        answerFilesWith(c.csv);
        bool asked = false;
        uilib::setProgressResponder([&](const uilib::ProgressRequest&) {
            asked = true;
            return !c.cancel;
        });
        frame->routeCommand(cmd::ImportCsv);
        // Only the cancel case reaches progress; the missing file and the over-long record fail
        // before any is asked for.
        EXPECT_EQ(asked, c.cancel);
        if (c.message == 0) {
            EXPECT_TRUE(messages->shown.empty());
        } else {
            ASSERT_EQ(messages->shown.size(), 1u);
            EXPECT_EQ(messages->shown.front().text, exportText(c.message));
            const QString detail = messages->shown.front().detail;
            EXPECT_TRUE(detail.contains(QString::fromUtf8(c.detail))) << detail.toStdString();
        }
        // Whether the import fails or is cancelled, the folder is left as it was and no document
        // is added.
        EXPECT_EQ(folderEntries(folder), before);
        EXPECT_EQ(app->documents().size(), documents);
    }
}

// The core's English cause ("record 3 has 3 fields, the header 2") stood
// under the Chinese message; it goes into the box's details, and the
// message is all Chinese.
class CsvFileCommandsChineseTest : public CsvFileCommandsTest
{
protected:
    // Settings that select language 0 for this subclass's whole fixture.
    QByteArray settingsFile() const override { return "[VantrelTool]\nLANGUAGEID=0\n"; }
};

TEST_F(CsvFileCommandsChineseTest, TheCoreCauseGoesIntoTheDetails)
{
    work->writeFile(QStringLiteral("long.csv"), "a,b\r\n1,2\r\n1,2,3\r\n");
    answerFilesWith(work->path(QStringLiteral("long.csv")));
    frame->routeCommand(cmd::ImportCsv);
    ASSERT_EQ(messages->shown.size(), 1u);
    // The message must be the language-0 text 23, while the core's English cause containing
    // "record 3" appears only in the details.
    EXPECT_EQ(messages->shown.front().text, languageText(0, langkeys::ExportDlg, 23));
    EXPECT_TRUE(messages->shown.front().detail.contains(QStringLiteral("record 3")))
        << messages->shown.front().detail.toStdString();
}

} // namespace
