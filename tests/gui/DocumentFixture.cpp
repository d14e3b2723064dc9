/*
 * Gives each document test a started application in a fresh working folder, with the shared
 * settings cleared and a settings file written before start-up. Helpers generate sample files
 * under data/ and open them directly or through the file-open command with a scripted dialog
 * answer. Documents are found by absolute path and closed with deferred deletes flushed, and a
 * report grid can be checked against the document's page and a fresh read of the file. TearDown
 * releases members in the reverse order of SetUp, so the application shuts down while the recorder
 * can still answer.
 */
#include "DocumentFixture.h"

#include "common/TestFiles.h"
#include "report/CReportGridModel.h"
#include "docview/CDocTemplate.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "i18n/LangKeys.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

namespace {

// The recent-file list lives in the runner's settings, shared by every
// test; each test here starts and leaves it empty.
void clearSettings()
{
    QSettings settings(QStringLiteral("VantrelTool"), QStringLiteral("VantrelTool"));
    settings.clear();
    settings.sync();
}

} // namespace

void DocumentFixture::SetUp()
{
    clearSettings();
    // The settings file must be in the working folder before TestApp starts, because the start
    // reads it; settingsFile is virtual, so derived fixtures choose their own sections.
    work = std::make_unique<WorkFolder>();
    work->writeFile(QStringLiteral("RoruDize.ini"), settingsFile());
    // Before the application, so that documents still open at shutdown
    // are answered too.
    messages = std::make_unique<MessageRecorder>();
    app = std::make_unique<TestApp>();
    // An ASSERT here ends the test before any body runs if the application does not start, and
    // frame stays null.
    ASSERT_TRUE(app->start(work->path(QStringLiteral("bin"))));
    frame = static_cast<CMainFrame*>(app->mainFrame());
    // Makes the main frame the active window before any test routes commands through it.
    QApplication::setActiveWindow(frame);
}

void DocumentFixture::TearDown()
{
    // The application goes first while the recorder still exists to answer shutdown questions,
    // then the folder it used; the settings are cleared last, so the next test starts empty.
    app.reset();
    messages.reset();
    work.reset();
    clearSettings();
}

QString DocumentFixture::sample(const QString& name, SampleOptions options) const
{
    const QString path = work->path(QStringLiteral("data/") + name);
    // The name may hold folders, e.g. "line.v2/tank.db" needs data/line.v2 to exist before the
    // generator writes into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // EXPECT rather than ASSERT, because a void-returning helper is needed for ASSERT; a failed
    // write still returns the path, and the later open then fails visibly.
    EXPECT_EQ(writeSampleFile(path, options, &error), 0) << error.toStdString();
    return path;
}

QString DocumentFixture::sample(const QString& name, SampleOptions::Kind kind, int rows) const
{
    // Every other option keeps its default.
    SampleOptions options;
    options.kind = kind;
    options.rows = rows;
    return sample(name, options);
}

CVantrelDoc* DocumentFixture::openThroughDialog(const QString& path)
{
    // Answers every file dialog with `path` while the command runs, and restores the previous
    // responder afterwards, so later dialogs are not answered with this path.
    const uilib::FileDialogResponder previous =
        uilib::setFileDialogResponder([path](const uilib::FileDialogRequest&) { return path; });
    frame->routeCommand(cmd::FileOpen);
    uilib::setFileDialogResponder(previous);
    frame->updateCommandUI();
    // routeCommand hands back no document, so it is looked up by path; the result is null when the
    // open was refused.
    return findDocument(path);
}

CVantrelDoc* DocumentFixture::findDocument(const QString& path) const
{
    // By path: offscreen, which child frame is active after others closed
    // is up to the window system.
    for (CDocument* doc : app->documents())
        if (QFileInfo(doc->GetPathName()).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return qobject_cast<CVantrelDoc*>(doc);
    // Null when no open document has this absolute path.
    return nullptr;
}

CVantrelDoc* DocumentFixture::open(const QString& path)
{
    // qobject_cast gives null both for a refused open and for a document of another class.
    auto* doc = qobject_cast<CVantrelDoc*>(app->OpenDocumentFile(path));
    frame->updateCommandUI();
    return doc;
}

CVantrelView* DocumentFixture::reportView(CVantrelDoc* doc) const
{
    // Returns the first view of the document that is a report view, or null.
    for (CView* view : doc->views())
        if (auto* report = qobject_cast<CVantrelView*>(view))
            return report;
    return nullptr;
}

void DocumentFixture::close(CVantrelDoc* doc)
{
    doc->OnFileClose();
    // The close may leave the document for deferred deletion; flushing removes it from
    // app->documents() before the test checks.
    flushDeferredDeletes();
    frame->updateCommandUI();
}

::testing::AssertionResult DocumentFixture::gridShowsTheFile(CVantrelView* view, CVantrelDoc* doc) const
{
    const CReportGridModel* model = view->gridModel();
    const RecordPage& page = doc->page();
    // Rows are compared first, so the loop below indexes page.records only within range.
    if (model->rowCount() != int(page.records.size()))
        return ::testing::AssertionFailure()
               << "grid rows " << model->rowCount() << ", page records " << page.records.size();
    for (int row = 0; row < model->rowCount(); ++row) {
        const PageRecord& record = page.records[size_t(row)];
        // Column 0 shows the record key; the value cells start at column 1, so column c shows
        // cells[c - 1].
        if (model->data(model->index(row, 0), Qt::DisplayRole).toInt() != record.key)
            return ::testing::AssertionFailure() << "row " << row << " shows another key";
        for (int column = 1; column <= record.cells.size(); ++column)
            if (model->cellText(row, column) != record.cells[column - 1])
                return ::testing::AssertionFailure() << "row " << row << " column " << column;
    }
    // A separate operator with the document's page size reads the same page straight from the
    // file, so a grid that matches only stale document data still fails.
    CDataOperator fresh;
    fresh.setRowsPerPage(doc->rowsPerPage);
    DataFileKind kind = UnknownFile;
    if (fresh.openDataFile(doc->userFilePath, kind) != CDataOperator::Opened
        || fresh.readPage(doc->currentPage) != CDataOperator::PageRead)
        return ::testing::AssertionFailure() << "the file's page " << doc->currentPage << " does not read";
    if (keyedCells(fresh.page) != keyedCells(page))
        return ::testing::AssertionFailure() << "page " << doc->currentPage << " of the file holds other records";
    return ::testing::AssertionSuccess();
}

QString DocumentFixture::info(int key) const
{
    // Language id 1, the same LANGUAGEID that the default settings file writes.
    return languageText(1, langkeys::InfoDlg, key);
}

bool DocumentFixture::logged(const QString& text) const
{
    // A substring match, so a text needs to appear only somewhere inside one log entry.
    for (const QString& entry : work->logEntries())
        if (entry.contains(text))
            return true;
    return false;
}
