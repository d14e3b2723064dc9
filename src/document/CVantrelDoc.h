#pragma once
#include "chart/CurveSettings.h"
#include "csv/CsvExport.h"
#include "document/CTrendOverview.h"
#include "xlsx/XlsxExport.h"
#include "document/UpdateHint.h"
#include "store/CChangeJournal.h"
#include "store/CDataOperator.h"
#include "store/CExcursionSearch.h"
#include "store/RecordPage.h"
#include "util/Result.h"
#include "docview/CDocument.h"

#include <QDateTime>
#include <QString>

#include <list>
#include <vector>
#include <map>

// What a document takes from the application when it is made.
struct DocumentSettings {
    int rowsPerPage = 1000;
    // Where the change journal and the safety copy go; empty: no journal
    // can be kept, so no write is made either.
    QString tempFolder;
    // The base name of every run's temporary folder (tempFolderNames), to
    // find other windows open on the same file; empty: none looked for.
    QString tempFolderBase;
    // The alarm-text language the run has chosen.
    int alarmTextLanguage = 0;
    // The file is only looked at (a PDF of its curves): opened read-only,
    // so nothing, not even a checkpoint of its -wal, is written to it.
    bool readOnly = false;
};

// One open data-record file. The document owns the file's store; the page
// the views show is the store's page, which the document hands out
// read-only (page()). Every change goes through the document: it writes
// through the store, which keeps its page true, and then tells the views
// what changed with a typed hint (UpdateHint) and the main frame with its
// signals. Views and dialogs change only alarmTextLanguage and the curve
// members directly, and then call UpdateAllViews with the matching hint.
//
// The file is edited in place. Every change is kept in a change journal in
// the temporary folder (CChangeJournal) before it is committed, so that
// closing with "Undo the changes" takes back exactly this window's changes
// and leaves what other programs and windows wrote; the journal also tells
// the next start what a crashed run left unconfirmed. Just before the first
// change a safety copy of the file is taken beside the journal; it is never
// copied back, and a file only looked at is never copied.
class CVantrelDoc : public CDocument
{
    Q_OBJECT
public:
    // openPage results. On failure the document keeps the page it showed,
    // and currentPage with it.
    enum PageResult { PageOpened = 0, PageOutOfRange = -1, PageNotRead = -2, PageEmpty = -3 };
    // Results of the record commands.
    enum EditResult {
        Edited = 0,
        // The file refused (CDataOperator::EditResult says how in the log).
        NotWritten = -1,
        // No backup could be taken, so nothing was written.
        NoBackup = -2,
        // addRecord: the record is in the file, but the page that holds it
        // did not load.
        AddedNotShown = -3,
        // The record no longer holds what the page showed (another program
        // or window changed it); nothing was written, and the page was
        // read again.
        RecordChanged = -4,
        // The record is no longer in the file; nothing was written, and
        // the page was read again.
        RecordGone = -5,
    };

    explicit CVantrelDoc(DocumentSettings settings = {});
    ~CVantrelDoc() override;

    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    // Closes the file. A file still changed here was not asked about (the
    // program ending): the changes stay in the file, and the journal and
    // the safety copy stay for the next start to offer.
    void OnCloseDocument() override;
    // The close question of a changed file, naming it: keep the changes,
    // or undo them; false when the user backed out (Esc, the box's close
    // button), and the file stays open and changed.
    bool SaveModified() override;
    bool IsModified() const override { return dataModified; }

    // Takes this window's changes back (the journal, newest first), leaving
    // what others wrote; the page and counts are read again. On a Conflict
    // `conflicting` names the records others changed since, and nothing
    // was taken back.
    Result undoChanges(QStringList* conflicting = nullptr);
    // Accepts the changes (Save, or Keep at close): the journal starts
    // over and the safety copy goes.
    void acceptChanges();
    // The change journal of this window.
    const CChangeJournal& changeJournal() const { return journal; }

    // Loads page `page` (from 1), also the page already shown (it is read
    // again, so it shows what the file holds now), and updates the views.
    virtual int openPage(int page);
    // True when the current page has something to export; otherwise
    // tells the user so and returns false.
    bool hasExportableData();

    // Appends a record and shows the last page with it.
    EditResult addRecord();
    // Deletes record `index` of the page (the one chosen, also where keys
    // repeat).
    EditResult deleteRecord(int index);
    // Deletes the records at these positions of the page, all in one
    // transaction: every one of them, or on failure none.
    EditResult deleteRecords(const std::vector<int>& indices);
    // Writes `text` into `column` (of page().columns, 1 …) of record
    // `index`. The caller has checked the text for its column.
    EditResult updateCell(int index, int column, const QString& text);

    // Copies the records of [start, end] into a new file (the store's
    // exportTimeRange); the open file and its page stay as they are.
    CDataOperator::ExtractResult extractTimeRange(const QString& newPath, const QString& start,
                                                  const QString& end, const std::function<bool(qint64)>& progress)
    {
        return fileStore.exportTimeRange(newPath, start, end, progress);
    }

    // The first record at or after a moment (the store's findTime).
    CDataOperator::SeekResult findTime(const QString& timeText, qint64& rowid, const std::function<bool()>& keepGoing)
    {
        return fileStore.findTime(timeText, rowid, keepGoing);
    }
    // Times of the file's first and last record (table order), for the
    // query dialog to start from; false for a file of another kind or when
    // the times cannot be read.
    bool recordTimeSpan(QDateTime& first, QDateTime& last);

    // The current page as the CSV export takes it, alarm IDs shown as
    // `alarmTexts` say. The open file itself is never a place to save the
    // CSV: the save dialog lets the user pick it, and the export refuses it.
    CsvExport::PageView exportView(const CsvExport::AlarmTextMap& alarmTexts) const
    {
        return {page(), fileKind, displayColumnCount, alarmTexts, fileStore.filePath};
    }
    // Every record of the file as CSV (CsvExport::exportAll).
    CsvResult exportAllCsv(const QString& path, const CsvExport::AlarmTextMap& alarmTexts,
                           const CsvProgress& progress, CsvExport::Encoding encoding = CsvExport::Encoding::Utf8)
    {
        return CsvExport::exportAll(path, fileStore, exportView(alarmTexts), progress, encoding);
    }
    // Every record of the file as an Excel workbook (XlsxExport::exportAll).
    CsvResult exportAllWorkbook(const QString& path, const CsvExport::AlarmTextMap& alarmTexts,
                                const CsvProgress& progress)
    {
        return XlsxExport::exportAll(path, fileStore, exportView(alarmTexts), progress);
    }

    // The overview of the whole file (sample files): scanned in a worker
    // thread from the open on, kept true across edits, stopped at close.
    const CTrendOverview& overview() const { return trendOverview; }
    CTrendOverview& overview() { return trendOverview; }
    // Shows or hides the overview strip in the curve views.
    void setOverviewShown(bool shown);
    bool overviewShown() const { return overviewStripShown; }

    // Opens the page that holds the record with `rowid` (unless it is
    // shown) and tells the views to show that record, on the curve of page
    // column `column` when not -1. False when no page holds it.
    bool showRecord(qint64 rowid, int column = -1);
    // Opens the first (or the last) page unless it is shown and tells the
    // views to show its first (or last) record: the first and the last
    // record of the file. An openPage result; on failure nothing moves.
    int showEdgeRecord(bool last);
    // An alarm file whose alarm texts the grid shows in a language chosen
    // by the alarm-text language selector.
    bool hasAlarmTexts() const;

    // The excursions found last (View > Find Excursions) and what was
    // looked for; the curve view lists them beside the curves.
    const std::vector<Excursion>& excursions() const { return foundExcursions; }
    const ExcursionLimits& excursionLimits() const { return excursionQuery; }
    void setExcursions(ExcursionLimits limits, std::vector<Excursion> found);
    void clearExcursions();
    // A view tells of the record the user chose (recordChosen).
    void noteChosenRecord(int index) { emit recordChosen(index); }

    // The current page: the store's, the only copy there is.
    const RecordPage& page() const { return fileStore.page; }
    const CDataOperator& store() const { return fileStore; }
    // Whether the safety copy of the file was taken (by the first write).
    bool hasBackup() const { return backupTaken; }
    // Sets dataModified and shows it in the titles ("*").
    void setDataModified(bool modified);

    // The curve members below as the one value the chart draws with.
    CurveSettings curveSettings() const;
    // Stores the chart theme's colours in the styles of the value curves,
    // once per document (curveColorsSet), so that a curve keeps its colour
    // across pages and the settings dialog shows the colour it is drawn
    // in. Run when the curves are first drawn, before their view is made:
    // no view writes the document.
    void takeThemeColours();

    // Sends `hint` with the records or cell it concerns to every view.
    void notifyViews(UpdateHint hint, int first = 0, int count = 0, int column = -1);

    int rebuildColumns = 1;
    int currentPage = 1;
    int pageCount = 1;
    int recordCount = 0;
    int displayColumnCount = 0;
    int rowsPerPage = 0;
    DataFileKind fileKind = OperationLog;
    int sampleInterval = -1;
    int alarmTextLanguage = 0;
    int rangeType = 0;
    bool curveColorsSet = false;
    bool curveSettingsChanged = false;
    bool dataModified = false;
    QString rangeMin;
    QString rangeMax;
    QString rangeUnit;
    QString fileTitle;
    QString workingCopyPath;
    QString userFilePath;
    std::list<CurveSelection> curveList;
    std::map<QString, CurveStyle> curveStyles;

    // A message owned by the main window: the text of the key, with what
    // went wrong in plain words under it.
    void showInfo(int key, const QString& detail = QString()) const;
    QString openProblem() const;

signals:
    // The page shown and the number of pages; after a page load, and when
    // an add or a delete changed the number of pages.
    void pageChanged(int page, int pages);
    // The number of records after an add or a delete.
    void recordsChanged(int records);
    // Excursions were found, or the list was put away.
    void excursionsChanged();
    // The user chose record `index` of the page: a grid row, a curve
    // point, a moment in the overview, a time gone to. Other files follow
    // its time when asked to.
    void recordChosen(int index);

private:
    void OnFileSave();
    // Where the safety copy of `path` goes: the temporary folder and the
    // file name, with a counter when another open document already uses
    // that name there; its journal goes beside it, ".journal" appended.
    QString workingCopyFor(const QString& path) const;
    // Starts the journal at open; without one no change is made.
    void startJournal();
    // Says so when another window (another run of the program) has the
    // file open too.
    void tellOfOtherWindows();
    // Takes the safety copy unless it was taken; false (logged) when it
    // cannot, or when there is no journal to keep the changes in.
    bool takeBackup();
    void removeBackup();
    enum class CloseAnswer { Kept, Undone, BackedOut };
    // Asks until the changes are kept or undone, or the user backs out.
    CloseAnswer askKeepOrUndo();
    // After an edit found its record changed or gone: the counts and the
    // page as the file holds them now.
    void readAgain();
    EditResult storeFailure(CDataOperator::EditResult result);
    // Takes the counts from the store after an add or a delete and tells
    // the frame.
    void followCounts();

    DocumentSettings fromApplication;
    CDataOperator fileStore;
    CChangeJournal journal;
    // The safety copy's path, chosen when the journal is made.
    QString reservedCopyPath;
    bool backupTaken = false;
    bool overviewStripShown = false;
    std::vector<Excursion> foundExcursions;
    ExcursionLimits excursionQuery;
    // After the store: the scan's thread stops before the store goes.
    CTrendOverview trendOverview;
};
