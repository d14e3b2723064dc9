// Editing that cannot lose work: the close question and its Esc, Cancel
// that takes back only this window's changes while another program appends
// and another window edits, a conflict that undoes nothing, an edit of a
// record changed underneath, and the offer after a crash.
#include "DocumentFixture.h"

#include "report/CFindBar.h"
#include "report/CReportGridModel.h"
#include "common/TestFiles.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <unistd.h>

namespace {

constexpr auto Keep = KeepTheChanges;
constexpr auto Undo = UndoTheChanges;
constexpr auto Esc = uilib::MessageAnswer::Cancel;

// Every record of the sample table, in key order.
std::vector<QString> records(const QString& path)
{
    return queryRows(path, QStringLiteral("SELECT * FROM DataGrpData ORDER BY RecordNo"));
}

// This runner started again as a child process in `mode` (see main.cpp),
// with `file` and `exeFolder` handed over and `workFolder` as its working
// folder.
class Child
{
public:
    Child(const char* mode, const QString& file, const QString& workFolder, const QString& exeFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_GUI_CHILD"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("VANTREL_CHILD_FILE"), file);
        env.insert(QStringLiteral("VANTREL_CHILD_EXE"), exeFolder);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workFolder);
        process.start(QCoreApplication::applicationFilePath(), {});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Child() { stop(); }

    // The lines it has printed so far (waits for at least `count`).
    QStringList lines(int count = 0)
    {
        for (int waited = 0; printed.size() < count && waited < 300; ++waited) {
            process.waitForReadyRead(100);
            take();
        }
        take();
        return printed;
    }
    // Waits for it to end of itself.
    void finish()
    {
        process.waitForFinished(30000);
        take();
    }
    // kill -9: nothing of it runs after this, as after a crash.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
        take();
    }

private:
    void take()
    {
        buffer += process.readAllStandardOutput();
        for (qsizetype end; (end = buffer.indexOf('\n')) >= 0; buffer.remove(0, end + 1))
            printed << QString::fromUtf8(buffer.left(end));
    }

    QProcess process;
    QByteArray buffer;
    QStringList printed;
};

class EditingSafetyTest : public DocumentFixture
{
protected:
    QByteArray settingsFile() const override
    {
        return "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n";
    }

    bool edit(CVantrelDoc* doc, int row, int column, const QString& text)
    {
        CReportGridModel* model = reportView(doc)->gridModel();
        return model->setData(model->index(row, column), text, Qt::EditRole);
    }
    // The close question as it names `path`.
    QString question(const QString& path) const
    {
        return info(langkeys::InfoDlgKey::KeepChanges) + u'\n' + QDir::toNativeSeparators(path) + QStringLiteral("\n\n")
            + info(langkeys::InfoDlgKey::KeepOrUndo);
    }
    QStringList tabTitles() const
    {
        QStringList titles;
        for (QMdiSubWindow* window : frame->mdiArea()->subWindowList())
            titles << window->windowTitle();
        return titles;
    }
};

TEST_F(EditingSafetyTest, CloseQuestionNamesTheFileAndEscBacksOut)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("tank.db")});
    ASSERT_TRUE(edit(doc, 0, 2, QStringLiteral("42.5")));
    // The tab and the title say the file holds unconfirmed changes.
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("tank.db*")});
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vantrel - tank.db*"));
    const std::vector<QString> changed = records(path);

    // Esc (or the box's close button): the file stays open and changed.
    messages->answers = {Esc};
    close(doc);
    ASSERT_EQ(messages->shown.size(), 1u);
    const uilib::MessageRequest& asked = messages->shown.front();
    EXPECT_EQ(asked.text, question(path));
    EXPECT_EQ(asked.buttons, uilib::MessageButtons::Choices);
    EXPECT_EQ(asked.choices, (QStringList{QStringLiteral("&Keep the changes"), QStringLiteral("&Undo the changes")}));
    ASSERT_EQ(findDocument(path), doc);
    EXPECT_TRUE(doc->dataModified);
    EXPECT_EQ(records(path), changed);

    // The same from the window's close button, and from a language switch.
    messages->answers = {Esc};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(findDocument(path), doc);
    messages->answers = {Esc};
    frame->routeCommand(cmd::LanguageChinese);
    EXPECT_EQ(app->restarts, 0);
    EXPECT_EQ(app->languageIndex, 1);
    EXPECT_EQ(findDocument(path), doc);

    // Save confirms: the mark goes, and closing asks nothing.
    EXPECT_TRUE(frame->routeCommand(cmd::FileSave));
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("tank.db")});
    messages->shown.clear();
    close(doc);
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_EQ(records(path), changed);
}

TEST_F(EditingSafetyTest, ClosingTheWindowAsksOncePerChangedFile)
{
    const QString a = sample(QStringLiteral("line1/data.db"), SampleOptions::Samples, 10);
    const QString b = sample(QStringLiteral("line2/data.db"), SampleOptions::Samples, 10);
    const std::vector<QString> bBefore = records(b);
    CVantrelDoc* docA = open(a);
    CVantrelDoc* docB = open(b);
    ASSERT_TRUE(edit(docA, 0, 2, QStringLiteral("1.5")));
    ASSERT_TRUE(edit(docB, 0, 2, QStringLiteral("2.5")));
    const std::vector<QString> aChanged = records(a);

    // A kept, then Esc on B: the window stays, with both files open.
    messages->answers = {Keep, Esc};
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(messages->texts(), (QStringList{question(a), question(b)}));
    EXPECT_EQ(findDocument(a), docA);
    EXPECT_EQ(findDocument(b), docB);
    EXPECT_FALSE(docA->dataModified);

    // Again: only B is still changed, and undoing it lets the window close.
    messages->shown.clear();
    messages->answers = {Undo};
    EXPECT_TRUE(frame->close());
    flushDeferredDeletes();
    EXPECT_EQ(messages->texts(), QStringList{question(b)});
    EXPECT_TRUE(app->documents().empty());
    EXPECT_EQ(records(a), aChanged);
    EXPECT_EQ(records(b), bBefore);
}

TEST_F(EditingSafetyTest, UndoLeavesEveryRecordAnAppendingWriterCommitted)
{
    // A panel still writing onto the shared file, a record every few
    // milliseconds, in WAL mode, while the window edits and then undoes.
    const QString path = sample(QStringLiteral("shared.db"), SampleOptions::Samples, 50);
    execSql(path, QStringLiteral("PRAGMA journal_mode=WAL"));
    const std::vector<QString> before = records(path);
    Child writer("append", path, work->path());
    ASSERT_GE(writer.lines(5).size(), 5);

    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(edit(doc, 2, 2, QStringLiteral("-7.25")));
    ASSERT_EQ(doc->deleteRecord(4), CVantrelDoc::Edited);
    ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited);
    ASSERT_TRUE(edit(doc, 7, 3, QStringLiteral("99")));
    writer.lines(int(writer.lines().size()) + 5);
    messages->answers = {Undo};
    close(doc);
    ASSERT_EQ(findDocument(path), nullptr);
    // The writer goes on past the undo, then stops after a whole record.
    writer.lines(int(writer.lines().size()) + 5);
    writeAll(path + QStringLiteral(".stop"), QByteArray());
    writer.finish();

    // Every record it said it committed is there, and nothing of ours.
    std::set<QString> keys;
    for (const QString& key : queryRows(path, QStringLiteral("SELECT RecordNo FROM DataGrpData WHERE RecordNo > 50")))
        keys.insert(key);
    const QStringList committed = writer.lines();
    ASSERT_GE(committed.size(), 15);
    for (const QString& key : committed)
        EXPECT_TRUE(keys.count(key)) << key.toStdString();
    EXPECT_EQ(keys.size(), size_t(committed.size())); // our added record is gone
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT * FROM DataGrpData WHERE RecordNo <= 50 ORDER BY RecordNo")),
              before);
    EXPECT_EQ(queryRows(path, QStringLiteral("PRAGMA integrity_check")), std::vector<QString>{QStringLiteral("ok")});
}

TEST_F(EditingSafetyTest, SecondWindowSaysSoAndKeepsItsOwnEdits)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    const std::vector<QString> before = records(path);
    CVantrelDoc* first = open(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(messages->shown.empty());

    // Another run of the program on the same file: a temporary folder of
    // its own beside this run's.
    DocumentSettings otherRun = app->documentSettings();
    otherRun.tempFolder = otherRun.tempFolderBase + QStringLiteral("-7");
    ASSERT_TRUE(QDir().mkpath(otherRun.tempFolder));
    // Closed documents delete themselves later.
    auto* second = new CVantrelDoc(otherRun);
    ASSERT_TRUE(second->OnOpenDocument(path));
    EXPECT_EQ(messages->texts(), QStringList{info(langkeys::InfoDlgKey::OpenElsewhere)});

    ASSERT_TRUE(edit(first, 0, 2, QStringLiteral("11")));
    ASSERT_EQ(second->updateCell(1, 2, QStringLiteral("22")), CVantrelDoc::Edited);
    messages->answers = {Undo};
    close(first);
    // The first window's edit is gone, the second's stays.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo <= 2 ORDER BY RecordNo")),
              (std::vector<QString>{before[0].section(u'|', 2, 2), QStringLiteral("22.0")}));

    // The second window's next edit works, and Keep keeps both of its own.
    ASSERT_EQ(second->updateCell(2, 2, QStringLiteral("33")), CVantrelDoc::Edited);
    messages->answers = {Keep};
    EXPECT_TRUE(second->SaveModified());
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE RecordNo IN (2, 3) ORDER BY RecordNo")),
              (std::vector<QString>{QStringLiteral("22.0"), QStringLiteral("33.0")}));
    second->OnCloseDocument();
    flushDeferredDeletes();
}

TEST_F(EditingSafetyTest, ConflictNamesTheRecordsAndUndoesNothing)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    CVantrelDoc* doc = open(path);
    ASSERT_TRUE(edit(doc, 0, 2, QStringLiteral("11")));
    ASSERT_TRUE(edit(doc, 1, 2, QStringLiteral("12")));
    ASSERT_TRUE(edit(doc, 2, 2, QStringLiteral("13")));
    // Another program changes two of the records this window changed.
    execSql(path, QStringLiteral("UPDATE DataGrpData SET Value1 = 0 WHERE RecordNo IN (1, 3)"));
    const std::vector<QString> theirs = records(path);

    // Undo: refused, naming both; the question comes again; Keep closes.
    messages->answers = {Undo, uilib::MessageAnswer::Ok, Keep};
    close(doc);
    ASSERT_EQ(messages->texts(),
              (QStringList{question(path), info(langkeys::InfoDlgKey::UndoConflict) + QStringLiteral("\n3, 1"),
                           question(path)}));
    EXPECT_EQ(findDocument(path), nullptr);
    EXPECT_EQ(records(path), theirs);
}

TEST_F(EditingSafetyTest, EditOfARecordChangedUnderneathReadsItAgainAndSaysWhy)
{
    const struct {
        const char* name;
        const char* others; // another program's change after the page was read
        int message;
    } cases[] = {
        {"changed", "UPDATE DataGrpData SET Value1 = 5 WHERE RecordNo = 2", langkeys::InfoDlgKey::RecordChanged},
        {"deleted", "DELETE FROM DataGrpData WHERE RecordNo = 2", langkeys::InfoDlgKey::RecordGone},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = sample(QStringLiteral("tank%1.db").arg(++n), SampleOptions::Samples, 10);
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        execSql(path, QString::fromLatin1(c.others));
        messages->shown.clear();
        EXPECT_FALSE(edit(doc, 1, 2, QStringLiteral("77")));
        EXPECT_EQ(messages->texts(), QStringList{formatLangText(info(c.message), {2})});
        // The page shows the file as it is now, and nothing was written.
        EXPECT_TRUE(gridShowsTheFile(reportView(doc), doc));
        EXPECT_EQ(doc->recordCount, int(records(path).size()));
        EXPECT_FALSE(doc->dataModified);
        EXPECT_FALSE(doc->changeJournal().hasChanges());
        close(doc);
    }
}

TEST(EditingRecovery, CrashAfterEditsIsOfferedAtTheNextStartBothWays)
{
    WorkFolder work;
    work.writeFile(QStringLiteral("RoruDize.ini"), "[VantrelTool]\nLANGUAGEID=1\n");
    MessageRecorder messages;
    const auto info = [](int key) { return languageText(1, langkeys::InfoDlg, key); };
    for (const auto answer : {Undo, Keep, Esc}) {
        SCOPED_TRACE(answer == Undo ? "undo" : answer == Keep ? "keep" : "esc, then undo at the next start");
        const QString path = work.path(QStringLiteral("data/tank.db"));
        QDir().mkpath(work.path(QStringLiteral("data")));
        SampleOptions options;
        options.rows = 10;
        ASSERT_EQ(writeSampleFile(path, options), 0);
        const std::vector<QString> before = records(path);
        const QString exe = work.path(QStringLiteral("crashed"));
        {
            // A run that edits (a cell, a delete, an add) and is killed.
            Child run("edit-and-hang", path, work.path(), exe);
            ASSERT_EQ(run.lines(1), QStringList{QStringLiteral("ready")});
            run.stop();
        }
        const std::vector<QString> edited = records(path);
        ASSERT_NE(edited, before);
        const QString leftover = QDir(exe).filePath(QStringLiteral("tempFile"));
        ASSERT_EQ(QDir(leftover).entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);

        const QString offer = info(langkeys::InfoDlgKey::Recovery) + u'\n' + QDir::toNativeSeparators(path)
            + QStringLiteral("\n\n") + info(langkeys::InfoDlgKey::KeepOrUndo);
        messages.shown.clear();
        messages.answers = {answer};
        {
            TestApp next;
            ASSERT_TRUE(next.start(exe));
            EXPECT_EQ(messages.texts(), QStringList{offer});
            // The leftover folder is not taken over by the new run.
            EXPECT_NE(next.tempFolderPath, leftover);
        }
        if (answer == Esc) {
            // Nothing done: the journal and the copy wait for the next start.
            EXPECT_EQ(records(path), edited);
            EXPECT_EQ(QDir(leftover).entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);
            messages.shown.clear();
            messages.answers = {Undo};
            TestApp again;
            ASSERT_TRUE(again.start(exe));
            EXPECT_EQ(messages.texts(), QStringList{offer});
        }
        EXPECT_EQ(records(path), answer == Keep ? edited : before);
        // The safety copy and the journal go once answered.
        EXPECT_FALSE(QFileInfo::exists(leftover));
    }
}

TEST_F(EditingSafetyTest, AllowEditingDeleteKeyAndContextMenu)
{
    const QString path = sample(QStringLiteral("tank.db"), SampleOptions::Samples, 10);
    CVantrelDoc* doc = open(path);
    CVantrelView* view = reportView(doc);
    CReportGridModel* model = view->gridModel();

    // View > Allow Editing switches the setting and every open grid.
    EXPECT_TRUE(frame->queryCommandState(cmd::AllowEditing).checked);
    EXPECT_FALSE(model->readOnly());
    EXPECT_TRUE(frame->routeCommand(cmd::AllowEditing));
    EXPECT_TRUE(model->readOnly());
    EXPECT_FALSE(frame->queryCommandState(cmd::AllowEditing).checked);
    EXPECT_TRUE(readAll(work->path(QStringLiteral("RoruDize.ini"))).contains("READONLY=1"));

    // A double click on the read-only grid says how to allow editing, once.
    messages->shown.clear();
    emit view->grid()->doubleClicked(model->index(0, 2));
    emit view->grid()->doubleClicked(model->index(1, 2));
    EXPECT_EQ(messages->texts(), QStringList{info(langkeys::InfoDlgKey::EditingOff)});
    EXPECT_TRUE(frame->routeCommand(cmd::AllowEditing));
    EXPECT_FALSE(model->readOnly());
    EXPECT_TRUE(readAll(work->path(QStringLiteral("RoruDize.ini"))).contains("READONLY=0"));

    // Delete asks as the toolbar's button does.
    QTableView* grid = view->grid();
    grid->selectRow(3);
    messages->shown.clear();
    messages->answers = {uilib::MessageAnswer::Ok};
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(messages->texts(), QStringList{formatLangText(info(langkeys::InfoDlgKey::DeleteQuestion), {4})});
    EXPECT_FALSE(hasKey(doc->page(), 4));

    // The context menu: its items run their commands.
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    QStringList texts;
    std::map<int, QAction*> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        items[action->data().toInt()] = action;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Copy\tCtrl+C"), QStringLiteral("&Add Record"),
                                  QStringLiteral("&Delete Record\tDel"),
                                  languageText(1, langkeys::GoToTimeDlg, langkeys::GoToTimeDlgKey::MenuItem),
                                  QStringLiteral("&Find...\tCtrl+F")}));
    for (const auto& [id, action] : items)
        EXPECT_TRUE(action->isEnabled()) << id;
    const int records = doc->recordCount;
    items.at(cmd::AddRecord)->trigger();
    EXPECT_EQ(doc->recordCount, records + 1);
    grid->setCurrentIndex(model->index(0, 0));
    items.at(cmd::EditCopy)->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("RecordNo\n1\n")));
    items.at(cmd::EditFind)->trigger();
    EXPECT_TRUE(view->findBarWidget()->isVisibleTo(view));
}

} // namespace

// ---- the child processes (main.cpp runs them) ----------------------------------------

// A panel's writer: appends a record every 5 ms to VANTREL_CHILD_FILE and
// prints its key once committed, until a file of that name with ".stop"
// appears.
int appendRecordsUntilStopped()
{
    const QByteArray path = qgetenv("VANTREL_CHILD_FILE");
    const QByteArray stop = path + ".stop";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO DataGrpData(CollectTime, Value1) "
                           "VALUES(strftime('%Y-%m-%d %H:%M:%f', 'now'), -1)",
                           -1, &insert, nullptr)
        != SQLITE_OK)
        return 4;
    while (::access(stop.constData(), F_OK) != 0) {
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc == SQLITE_DONE) {
            std::printf("%lld\n", static_cast<long long>(sqlite3_last_insert_rowid(db)));
            std::fflush(stdout);
        }
        ::usleep(5000);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return 0;
}

// A run of the program that opens VANTREL_CHILD_FILE, edits a cell,
// deletes a record and adds one, says "ready" and waits to be killed.
int editThenHang()
{
    MessageRecorder messages;
    TestApp run;
    if (!run.start(qEnvironmentVariable("VANTREL_CHILD_EXE")))
        return 3;
    auto* doc = qobject_cast<CVantrelDoc*>(run.OpenDocumentFile(qEnvironmentVariable("VANTREL_CHILD_FILE")));
    if (!doc || doc->updateCell(0, 2, QStringLiteral("42.5")) != CVantrelDoc::Edited
        || doc->deleteRecord(1) != CVantrelDoc::Edited || doc->addRecord() != CVantrelDoc::Edited)
        return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
