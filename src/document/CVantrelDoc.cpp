#include "document/CVantrelDoc.h"

#include "chart/CurveColours.h"
#include "chart/CurvePage.h"
#include "document/CsvFileCommands.h"
#include "document/TimeCommands.h"
#include "store/OutputNames.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/CommandIds.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/Settings.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Copies `from` over `to`. The copy goes to a temporary file beside `to`
// that is renamed over it only when complete: a copy that fails halfway
// (disk full) must not leave the user's file cut short.
bool copyOver(const QString& from, const QString& to)
{
    const std::filesystem::path target = fsPath(to);
    std::filesystem::path partial = target;
    partial += ".vantrel-copy";
    std::error_code error;
    if (!std::filesystem::copy_file(fsPath(from), partial,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        std::filesystem::remove(partial, error);
        return false;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

QWidget* mainWindow()
{
    CWinApp* app = CWinApp::instance();
    return app ? app->mainFrame() : nullptr;
}

} // namespace

CVantrelDoc::CVantrelDoc(DocumentSettings settings) : fromApplication(std::move(settings))
{
    alarmTextLanguage = fromApplication.alarmTextLanguage;
    // While a document is active its pages, views and selectors are
    // usable. The page size stays usable too: it applies to the files
    // opened afterwards, and an open document keeps the size it was opened
    // with.
    for (int id : {cmd::FirstPage, cmd::PreviousPage, cmd::NextPage, cmd::LastPage,
                   cmd::PageSelector, cmd::ShowReport, cmd::DrawCurves, cmd::MergeFiles})
        onUpdateCommand(id, [](CCmdUI& ui) { ui.Enable(true); });
    // The alarm-text language selector chooses among the texts of an alarm
    // file; for any other file it would do nothing.
    onUpdateCommand(cmd::LanguageSelector, [this](CCmdUI& ui) { ui.Enable(hasAlarmTexts()); });
    onCommand(cmd::FileSave, [this] { OnFileSave(); });
    // Both work from the report and the curves alike, on sample files.
    onCommand(cmd::ShowOverview, [this] { setOverviewShown(!overviewStripShown); });
    onUpdateCommand(cmd::ShowOverview, [this](CCmdUI& ui) {
        ui.Enable(fileKind == SampleData);
        ui.SetCheck(fileKind == SampleData && overviewStripShown);
    });
    onCommand(cmd::GoToTime, [this] { timecommands::OnGoToTime(*this); });
    onUpdateCommand(cmd::GoToTime, [this](CCmdUI& ui) { ui.Enable(fileKind == SampleData); });
    // The times found ordered (or no longer) take the queries and the
    // search for a moment to bisection (or back to the scan).
    connect(&trendOverview, &CTrendOverview::changed, this, [this] {
        fileStore.setTimesOrdered(trendOverview.timesOrdered());
        notifyViews(UpdateHint::OverviewChanged);
    });
}

CVantrelDoc::~CVantrelDoc() = default;

QString CVantrelDoc::workingCopyFor(const QString& path) const
{
    if (fromApplication.tempFolder.isEmpty())
        return QString();
    const QFileInfo file(path);
    // A restore copies the backup back over the user's file, so two open
    // files called data.db from two folders sharing one backup would put
    // one file's records into the other. A file already there is the
    // backup of a document whose restore failed: its only copy.
    const auto taken = [&](const QString& candidate) {
        if (QFile::exists(candidate))
            return true;
        if (CWinApp* app = CWinApp::instance()) {
            for (CDocument* other : app->documents()) {
                auto* doc = qobject_cast<CVantrelDoc*>(other);
                if (doc && doc != this && doc->workingCopyPath == candidate)
                    return true;
            }
        }
        return false;
    };
    const QDir folder(fromApplication.tempFolder);
    QString candidate = folder.filePath(file.fileName());
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    const QString stem = file.fileName().left(file.fileName().size() - suffix.size());
    for (int n = 1; taken(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix));
    return candidate;
}

bool CVantrelDoc::takeBackup()
{
    if (backupTaken)
        return true;
    // Taken now rather than at open: browsing a file of gigabytes costs no
    // copy, and the copy holds the file as it was just before the first
    // change, which is what Cancel at close puts back.
    workingCopyPath = workingCopyFor(userFilePath);
    if (workingCopyPath.isEmpty() || !copyOver(userFilePath, workingCopyPath)) {
        VLOG_ERROR(unit, "Copy temp file failed .");
        workingCopyPath.clear();
        return false;
    }
    backupTaken = true;
    return true;
}

bool CVantrelDoc::OnOpenDocument(const QString& path)
{
    if (!pathExists(path)) {
        VLOG_ERROR(unit, "File is not exists .");
        return false;
    }
    fileStore.setRowsPerPage(fromApplication.rowsPerPage);
    userFilePath = path;

    DataFileKind kind = fileKind;
    if (fileStore.openDataFile(path, kind) != CDataOperator::Opened) {
        showInfo(fileStore.recordCount != 0 ? langkeys::InfoDlgKey::NotADataFile : langkeys::InfoDlgKey::NoRecords,
                 openProblem());
        return false;
    }
    fileKind = kind;
    recordCount = fileStore.recordCount;
    if (recordCount == 0) {
        showInfo(langkeys::InfoDlgKey::NoRecords);
        return false;
    }

    curveList.clear();
    curveStyles.clear();
    displayColumnCount = fileStore.shownColumnCount();
    rowsPerPage = fileStore.rowsPerPage;
    if (page().columns.isEmpty() || page().records.empty() || displayColumnCount <= 0 || rowsPerPage <= 0
        || recordCount <= 0) {
        // Page 1 unreadable (a damaged record): the window closes again,
        // and the user hears why instead of seeing nothing happen.
        if (fileStore.errorCode != 0)
            showInfo(langkeys::InfoDlgKey::NotADataFile, openProblem());
        return false;
    }

    CurveSettings curves = CurveSettings::forColumns(page().columns);
    curveList = std::move(curves.selection);
    curveStyles = std::move(curves.styles);
    const settings::CurveRange range = settings::curveRange();
    rangeType = range.type;
    rangeMin = range.min;
    rangeMax = range.max;
    rangeUnit = range.unit;
    pageCount = std::max(fileStore.pageCount(), 1);
    // From the file name alone: a dot in a folder name ("v1.2/line.db")
    // would otherwise cut the title to "v1".
    fileTitle = ::fileTitle(path);
    if (fileKind == SampleData) {
        overviewStripShown = true;
        trendOverview.start(fileStore);
    }
    emit pageChanged(currentPage, pageCount);
    notifyViews(UpdateHint::PageLoaded);
    return true;
}

bool CVantrelDoc::OnSaveDocument(const QString&)
{
    return true;
}

void CVantrelDoc::OnCloseDocument()
{
    if (isClosing())
        return;
    // Asked while the views still show the file, and with its tab in
    // front: on exit or a language switch with several changed files the
    // question would otherwise stand over another file's records.
    if (dataModified) {
        const QList<CMDIChildWnd*> shownIn = frames();
        if (!shownIn.isEmpty())
            shownIn.front()->ActivateFrame(-1);
    }
    const bool restore = dataModified
        && uilib::showMessage(mainWindow(), langText(langkeys::InfoDlg, langkeys::InfoDlgKey::KeepChanges),
                              uilib::MessageButtons::OkCancel)
               == uilib::MessageAnswer::Cancel;
    // The file is closed before it may be copied over, so no connection
    // of ours still holds it (or a journal) when the backup comes back:
    // the overview's scan is stopped first, its thread gone.
    trendOverview.stop();
    fileStore.closeDataFile();
    // After a failed restore the backup is the only copy of the file as it
    // was; it stays in the temporary folder until the program ends.
    const bool restoreFailed = restore && !restoreUserFile();
    if (!restoreFailed)
        removeBackup();
    curveList.clear();
    CDocument::OnCloseDocument();
}

bool CVantrelDoc::restoreUserFile()
{
    if (workingCopyPath.isEmpty() || !copyOver(workingCopyPath, userFilePath)) {
        VLOG_ERROR(unit, "Restore data failed .");
        return false;
    }
    return true;
}

void CVantrelDoc::removeBackup()
{
    if (!backupTaken)
        return;
    QFile::remove(workingCopyPath);
    backupTaken = false;
}

int CVantrelDoc::openPage(int p)
{
    if (p <= 0 || p > pageCount) {
        VLOG_ERROR(unit, "Current page error.");
        return PageOutOfRange;
    }
    // currentPage moves only with the rows: a page that fails to load
    // leaves the previous page on screen, and the number shown (here and
    // in the page selector) must still name it.
    if (fileStore.readPage(p) != CDataOperator::PageRead) {
        VLOG_ERROR(unit, "Failed to load data of current page.");
        return PageNotRead;
    }
    const int columns = fileStore.shownColumnCount();
    if (page().columns.isEmpty() || page().records.empty() || columns <= 0) {
        VLOG_ERROR(unit, "Failed to load data of current page.");
        return PageEmpty;
    }
    currentPage = p;
    displayColumnCount = columns;
    rebuildColumns = 0;
    notifyViews(UpdateHint::PageLoaded);
    emit pageChanged(currentPage, pageCount);
    return PageOpened;
}

void CVantrelDoc::notifyViews(UpdateHint hint, int first, int count, int column)
{
    CPageChange change(first, count, column);
    UpdateAllViews(nullptr, long(hint), &change);
}

void CVantrelDoc::followCounts()
{
    recordCount = fileStore.recordCount;
    emit recordsChanged(recordCount);
    // An emptied file still shows its one (empty) page.
    const int pages = std::max(fileStore.pageCount(), 1);
    if (pages != pageCount) {
        pageCount = pages;
        emit pageChanged(currentPage, pageCount);
    }
}

CVantrelDoc::EditResult CVantrelDoc::addRecord()
{
    if (!takeBackup())
        return NoBackup;
    const int before = int(page().records.size());
    const int pageBefore = fileStore.pageNumber;
    QStringList record;
    if (fileStore.addRecord(record) != CDataOperator::Edited)
        return NotWritten;
    dataModified = true;
    trendOverview.recordChanged(fileStore.db.lastInsertRowId());
    followCounts();
    // The new record is the last of the file: shown on the last page,
    // which may be one the add has just begun.
    if (currentPage != pageCount)
        return openPage(pageCount) == PageOpened ? Edited : AddedNotShown;
    const int after = int(page().records.size());
    if (fileStore.pageNumber == pageBefore && after == before + 1)
        notifyViews(UpdateHint::RecordsAdded, before, 1);
    else
        notifyViews(UpdateHint::PageLoaded);
    return Edited;
}

CVantrelDoc::EditResult CVantrelDoc::deleteRecord(int index)
{
    return deleteRecords({index});
}

CVantrelDoc::EditResult CVantrelDoc::deleteRecords(const std::vector<int>& indices)
{
    const auto& records = page().records;
    if (indices.empty())
        return NotWritten;
    for (int index : indices)
        if (index < 0 || size_t(index) >= records.size())
            return NotWritten;
    if (!takeBackup())
        return NoBackup;
    // The positions that go: the chosen records, and without a rowid every
    // record of a chosen key (they stand together, the page being in key
    // order).
    std::vector<bool> gone(records.size(), false);
    std::vector<qint64> rowids;
    for (int index : indices) {
        const PageRecord& chosen = records[size_t(index)];
        if (chosen.rowid) {
            gone[size_t(index)] = true;
            rowids.push_back(*chosen.rowid);
            continue;
        }
        for (size_t r = 0; r < records.size(); ++r)
            gone[r] = gone[r] || records[r].key == chosen.key;
    }
    if (fileStore.deleteRecords(indices) != CDataOperator::Edited)
        return NotWritten;
    dataModified = true;
    trendOverview.recordsChanged(rowids);
    // One hint per run of deleted rows, back to front, so each names rows
    // as the view still counts them.
    for (int end = int(gone.size()); end > 0;) {
        if (!gone[size_t(end - 1)]) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && gone[size_t(first - 1)])
            --first;
        notifyViews(UpdateHint::RecordsDeleted, first, end - first);
        end = first;
    }
    followCounts();
    // The page shown is gone (its last records were deleted): the new last
    // page takes its place. A page emptied in the middle of the file shows
    // the records that now make up that page.
    if (currentPage > pageCount)
        openPage(pageCount);
    else if (page().records.empty() && recordCount > 0)
        openPage(currentPage);
    return Edited;
}

CVantrelDoc::EditResult CVantrelDoc::updateCell(int index, int column, const QString& text)
{
    if (index < 0 || size_t(index) >= page().records.size() || column < 1 || column >= page().columns.size())
        return NotWritten;
    if (!takeBackup())
        return NoBackup;
    const PageRecord& chosen = page().records[size_t(index)];
    const int first = chosen.rowid ? index : page().indexOfKey(chosen.key);
    int count = 1;
    if (!chosen.rowid) {
        while (size_t(first + count) < page().records.size() && page().records[size_t(first + count)].key == chosen.key)
            ++count;
    }
    const std::optional<qint64> rowid = chosen.rowid;
    if (fileStore.updateCell(index, page().columns[column], text) != CDataOperator::Edited)
        return NotWritten;
    dataModified = true;
    if (rowid)
        trendOverview.recordChanged(*rowid);
    notifyViews(UpdateHint::CellChanged, first, count, column);
    return Edited;
}

void CVantrelDoc::setOverviewShown(bool shown)
{
    overviewStripShown = shown;
    notifyViews(UpdateHint::OverviewChanged);
}

bool CVantrelDoc::showRecord(qint64 rowid, int column)
{
    const int pageOfRecord = fileStore.pageOfRowid(rowid);
    if (pageOfRecord < 1 || pageOfRecord > pageCount)
        return false;
    if ((pageOfRecord != currentPage || fileStore.pageNumber != currentPage) && openPage(pageOfRecord) != PageOpened)
        return false;
    const auto& records = page().records;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [rowid](const PageRecord& record) { return record.rowid == rowid; });
    if (found == records.end())
        return false;
    notifyViews(UpdateHint::ShowRecord, int(found - records.begin()), 1, column);
    return true;
}

int CVantrelDoc::showEdgeRecord(bool last)
{
    const int target = last ? pageCount : 1;
    if (target != currentPage || fileStore.pageNumber != currentPage) {
        if (const int opened = openPage(target); opened != PageOpened)
            return opened;
    }
    const int records = int(page().records.size());
    if (records == 0)
        return PageEmpty;
    notifyViews(UpdateHint::ShowRecord, last ? records - 1 : 0, 1);
    return PageOpened;
}

bool CVantrelDoc::hasAlarmTexts() const
{
    if (fileKind != AlarmData)
        return false;
    return std::any_of(fileStore.alarmTexts.begin(), fileStore.alarmTexts.end(),
                       [](const auto& language) { return !language.second.empty(); });
}

CurveSettings CVantrelDoc::curveSettings() const
{
    CurveSettings settings;
    settings.selection = curveList;
    settings.styles = curveStyles;
    settings.coloursSet = curveColorsSet;
    settings.sampleInterval = sampleInterval;
    settings.range = settings::CurveRange{rangeType, rangeMin, rangeMax, rangeUnit};
    return settings;
}

void CVantrelDoc::takeThemeColours()
{
    if (curveColorsSet)
        return;
    const std::vector<int> columns = curveValueColumns(page(), fileStore.shownTimeColumn());
    for (size_t i = 0; i < columns.size(); ++i)
        curveStyles[page().columns[columns[i]]].colour = rgbFromColour(themeColour(int(i)));
    curveColorsSet = true;
}

bool CVantrelDoc::recordTimeSpan(QDateTime& first, QDateTime& last)
{
    if (fileKind != SampleData || recordCount <= 0)
        return false;
    // Two seeks by rowid (or an offset where the table has none), not a
    // scan for the smallest and largest time: the dialog opens at once on a
    // file of millions of records.
    const QString table = quoteIdentifier(fileStore.tableName);
    const QString time = quoteIdentifier(QStringLiteral("CollectTime"));
    const QString rowid = fileStore.rowidAlias();
    const auto read = [&](bool lastRecord) {
        const QString sql = rowid.isEmpty()
            ? QStringLiteral("SELECT %1 FROM %2 LIMIT 1 OFFSET %3").arg(time, table).arg(lastRecord ? recordCount - 1 : 0)
            : QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 %4 LIMIT 1")
                  .arg(time, table, rowid, lastRecord ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        CppSQLite3Query q = fileStore.db.query(sql);
        QString text = q.atEnd() ? QString() : q.textOr(0);
        if (CDataOperator::isMillisecondSample(text))
            text = CDataOperator::msToTimeText(text);
        return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    try {
        first = read(false);
        last = read(true);
    } catch (const CppSQLite3Exception& e) {
        vlog::debugOutput(e.message());
        return false;
    }
    if (!first.isValid() || !last.isValid())
        return false;
    // A panel whose clock was set back writes its last record before its
    // first; the range still has to run forwards.
    if (first > last)
        std::swap(first, last);
    return true;
}

bool CVantrelDoc::hasExportableData()
{
    if (!page().columns.isEmpty() && !page().records.empty() && displayColumnCount > 2)
        return true;
    showInfo(langkeys::InfoDlgKey::NoMoreData);
    return false;
}

// What the store says beyond "not a valid data-record file", which the
// message says already: a file locked by another program, a damaged one.
QString CVantrelDoc::openProblem() const
{
    return (fileStore.errorCode & 0xFF) == SQLITE_NOTADB ? QString() : describeSqliteCode(fileStore.errorCode);
}

void CVantrelDoc::showInfo(int key, const QString& detail) const
{
    QString message = langText(langkeys::InfoDlg, key);
    if (!detail.isEmpty())
        message += QStringLiteral("\n\n") + detail;
    uilib::showMessage(mainWindow(), message);
}

void CVantrelDoc::OnFileSave()
{
    // Edits are written to the file as they are made; saving only accepts
    // them, so closing no longer offers to undo them.
    dataModified = false;
}
