#include "document/CVantrelDoc.h"

#include "chart/CurveColours.h"
#include "chart/CurvePage.h"
#include "document/CsvFileCommands.h"
#include "document/RecoverJournal.h"
#include "document/TimeCommands.h"
#include "document/ExcursionCommands.h"
#include "store/OutputNames.h"
#include "store/SafetyCopy.h"
#include "store/UndoChanges.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/CommandIds.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/FolderLock.h"
#include "util/Settings.h"
#include "util/TempFolders.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";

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
    onCommand(cmd::FindExcursions, [this] { excursioncommands::OnFindExcursions(*this); });
    onUpdateCommand(cmd::FindExcursions, [this](CCmdUI& ui) { ui.Enable(fileKind == SampleData); });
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
    // Two open files called data.db from two folders must not share a
    // journal. A copy or journal already there belongs to a document
    // closed without an answer: its only record of those changes.
    const auto taken = [&](const QString& candidate) {
        if (QFile::exists(candidate) || QFile::exists(candidate + CChangeJournal::suffix()))
            return true;
        if (CWinApp* app = CWinApp::instance()) {
            for (CDocument* other : app->documents()) {
                auto* doc = qobject_cast<CVantrelDoc*>(other);
                if (doc && doc != this && doc->reservedCopyPath == candidate)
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

void CVantrelDoc::startJournal()
{
    reservedCopyPath = workingCopyFor(userFilePath);
    if (reservedCopyPath.isEmpty())
        return;
    const Result made = journal.create(reservedCopyPath + CChangeJournal::suffix(), userFilePath);
    if (!made) {
        VLOG_ERROR(unit, QStringLiteral("Create change journal failed: %1 .").arg(made.cause));
        return;
    }
    fileStore.setChangeRecorder(&journal);
}

void CVantrelDoc::tellOfOtherWindows()
{
    if (fromApplication.tempFolderBase.isEmpty())
        return;
    quint64 device = 0;
    quint64 inode = 0;
    if (!CChangeJournal::identify(userFilePath, device, inode))
        return;
    const QString own = QFileInfo(fromApplication.tempFolder).absoluteFilePath();
    for (const QString& folder : tempFolderNames(fromApplication.tempFolderBase)) {
        // Only a folder whose run is alive: a crashed run's journal is the
        // next start's business, not a window.
        if (QFileInfo(folder).absoluteFilePath() == own || !FolderLock::isHeld(folder))
            continue;
        for (const QString& other : CChangeJournal::journalsIn(folder)) {
            if (CChangeJournal::belongsTo(other, device, inode)) {
                showInfo(langkeys::InfoDlgKey::OpenElsewhere);
                return;
            }
        }
    }
}

bool CVantrelDoc::takeBackup()
{
    if (backupTaken)
        return true;
    // Taken now rather than at open: browsing a file of gigabytes costs no
    // copy. Without a journal there is no way to take changes back, so
    // nothing is written.
    if (!journal.isOpen() || reservedCopyPath.isEmpty()) {
        VLOG_ERROR(unit, "Copy temp file failed .");
        return false;
    }
    const Result copied = takeSafetyCopy(fileStore.db.handle(), reservedCopyPath);
    if (!copied) {
        VLOG_ERROR(unit, QStringLiteral("Copy temp file failed: %1 .").arg(copied.cause));
        return false;
    }
    workingCopyPath = reservedCopyPath;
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
    fileStore.readOnly = fromApplication.readOnly;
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
        showInfo(langkeys::InfoDlgKey::NoRecords, openProblem());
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
    startJournal();
    tellOfOtherWindows();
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
    // Every close the user makes has asked already (SaveModified). A file
    // still changed here closes without a question (the program ending):
    // its changes stay, and so do its journal and safety copy, for the
    // next start to ask about.
    const bool keepJournal = dataModified;
    // The overview's scan is stopped first, its thread gone, so no
    // connection of ours still reads the file after this.
    trendOverview.stop();
    fileStore.setChangeRecorder(nullptr);
    fileStore.closeDataFile();
    if (keepJournal) {
        // Unanswered: the journal and the safety copy stay for the next
        // start, which asks again.
        journal.close();
    } else {
        journal.remove();
        removeBackup();
    }
    curveList.clear();
    CDocument::OnCloseDocument();
}

bool CVantrelDoc::SaveModified()
{
    return !dataModified || askKeepOrUndo() != CloseAnswer::BackedOut;
}

CVantrelDoc::CloseAnswer CVantrelDoc::askKeepOrUndo()
{
    // Asked while the views still show the file, and with its tab in
    // front: closing the window with several changed files asks once for
    // each, and each question must stand over its own file's records.
    const QList<CMDIChildWnd*> shownIn = frames();
    if (!shownIn.isEmpty())
        shownIn.front()->ActivateFrame(-1);
    const QString question = langText(langkeys::InfoDlg, langkeys::InfoDlgKey::KeepChanges) + u'\n'
        + QDir::toNativeSeparators(userFilePath) + QStringLiteral("\n\n")
        + langText(langkeys::InfoDlg, langkeys::InfoDlgKey::KeepOrUndo);
    for (;;) {
        const uilib::MessageAnswer answer =
            uilib::askChoice(mainWindow(), question, langText(langkeys::InfoDlg, langkeys::InfoDlgKey::KeepButton),
                             langText(langkeys::InfoDlg, langkeys::InfoDlgKey::UndoButton));
        if (answer == uilib::MessageAnswer::First) {
            acceptChanges();
            return CloseAnswer::Kept;
        }
        if (answer != uilib::MessageAnswer::Second)
            return CloseAnswer::BackedOut;
        QStringList conflicting;
        const Result undone = undoChanges(&conflicting);
        if (undone)
            return CloseAnswer::Undone;
        // Nothing was taken back; the question comes again, and Keep or
        // Esc stay open to the user.
        recoverjournal::tellUndoFailed(mainWindow(), undone, conflicting);
    }
}

Result CVantrelDoc::undoChanges(QStringList* conflicting)
{
    // The scan reads the file on a connection of its own; stopped, it
    // neither holds a read lock the undo's COMMIT would wait for nor keeps
    // buckets of records that are about to change.
    const bool scanned = trendOverview.state() != CTrendOverview::State::Off;
    trendOverview.stop();
    const Result undone = ::undoChanges(fileStore.db.handle(), userFilePath, journal.changes(), conflicting);
    if (undone) {
        journal.clear();
        removeBackup();
        setDataModified(false);
        readAgain();
    } else {
        VLOG_ERROR(unit, QStringLiteral("Undo changes failed: %1 .").arg(undone.cause));
    }
    if (scanned)
        trendOverview.start(fileStore);
    return undone;
}

void CVantrelDoc::acceptChanges()
{
    // Keeping leaves nothing to take back: the next change starts a new
    // journal and a new safety copy.
    if (!journal.clear() && journal.isOpen())
        VLOG_ERROR(unit, "Clear change journal failed .");
    removeBackup();
    setDataModified(false);
}

void CVantrelDoc::setDataModified(bool modified)
{
    if (dataModified == modified)
        return;
    dataModified = modified;
    emit titleChanged();
}

void CVantrelDoc::removeBackup()
{
    if (!backupTaken)
        return;
    QFile::remove(workingCopyPath);
    workingCopyPath.clear();
    backupTaken = false;
}

void CVantrelDoc::readAgain()
{
    fileStore.recount();
    followCounts();
    openPage(std::clamp(currentPage, 1, pageCount));
}

CVantrelDoc::EditResult CVantrelDoc::storeFailure(CDataOperator::EditResult result)
{
    switch (result) {
    case CDataOperator::Changed:
        readAgain();
        return RecordChanged;
    case CDataOperator::NoSuchRecord:
        readAgain();
        return RecordGone;
    case CDataOperator::NotRecorded:
        VLOG_ERROR(unit, "Write change journal failed .");
        return NotWritten;
    default:
        return NotWritten;
    }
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
    if (const CDataOperator::EditResult added = fileStore.addRecord(record); added != CDataOperator::Edited)
        return added == CDataOperator::NotRecorded ? storeFailure(added) : NotWritten;
    setDataModified(true);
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
    if (const CDataOperator::EditResult deleted = fileStore.deleteRecords(indices); deleted != CDataOperator::Edited)
        return storeFailure(deleted);
    setDataModified(true);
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
    if (const CDataOperator::EditResult updated = fileStore.updateCell(index, page().columns[column], text);
        updated != CDataOperator::Edited)
        return storeFailure(updated);
    setDataModified(true);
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

void CVantrelDoc::setExcursions(ExcursionLimits limits, std::vector<Excursion> found)
{
    excursionQuery = std::move(limits);
    foundExcursions = std::move(found);
    emit excursionsChanged();
}

void CVantrelDoc::clearExcursions()
{
    foundExcursions.clear();
    excursionQuery = ExcursionLimits();
    emit excursionsChanged();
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
    noteChosenRecord(int(found - records.begin()));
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
    noteChosenRecord(last ? records - 1 : 0);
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

// The file, which the message does not name (files named on the command
// line open one after another, and a refusal must say which), and what the
// store says beyond "not a valid data-record file", which the message says
// already: a file locked by another program, a damaged one.
QString CVantrelDoc::openProblem() const
{
    const QString file = QDir::toNativeSeparators(QFileInfo(userFilePath).absoluteFilePath());
    const QString problem =
        (fileStore.errorCode & 0xFF) == SQLITE_NOTADB ? QString() : describeSqliteCode(fileStore.errorCode);
    return problem.isEmpty() ? file : file + u'\n' + problem;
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
    acceptChanges();
}
