#pragma once
#include "chart/CurveSettings.h"
#include "csv/CsvExport.h"
#include "document/CTrendOverview.h"
#include "xlsx/XlsxExport.h"
#include "document/UpdateHint.h"
#include "store/CDataOperator.h"
#include "store/RecordPage.h"
#include "docview/CDocument.h"

#include <QDateTime>
#include <QString>

#include <list>
#include <vector>
#include <map>

// What a document takes from the application when it is made.
struct DocumentSettings {
    int rowsPerPage = 1000;
    // Where backups go; empty: no backup can be taken, so no write is made
    // either.
    QString tempFolder;
    // The alarm-text language the run has chosen.
    int alarmTextLanguage = 0;
};

// One open data-record file. The document owns the file's store; the page
// the views show is the store's page, which the document hands out
// read-only (page()). Every change goes through the document: it writes
// through the store, which keeps its page true, and then tells the views
// what changed with a typed hint (UpdateHint) and the main frame with its
// signals. Views and dialogs change only alarmTextLanguage and the curve
// members directly, and then call UpdateAllViews with the matching hint.
//
// The file is edited in place. Just before the first write the document
// copies the file into the temporary folder, so closing with Cancel can put
// it back; a file only looked at is never copied.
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
    };

    explicit CVantrelDoc(DocumentSettings settings = {});
    ~CVantrelDoc() override;

    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;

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

    // The current page: the store's, the only copy there is.
    const RecordPage& page() const { return fileStore.page; }
    const CDataOperator& store() const { return fileStore; }
    // Whether the backup of the file was taken (by the first write).
    bool hasBackup() const { return backupTaken; }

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

private:
    void OnFileSave();
    // Where the backup of `path` goes: the temporary folder and the file
    // name, with a counter when another open document already backs up a
    // file of that name there.
    QString workingCopyFor(const QString& path) const;
    // Takes the backup unless it was taken; false (logged) when it cannot.
    bool takeBackup();
    bool restoreUserFile();
    void removeBackup();
    // Takes the counts from the store after an add or a delete and tells
    // the frame.
    void followCounts();

    DocumentSettings fromApplication;
    CDataOperator fileStore;
    bool backupTaken = false;
    bool overviewStripShown = false;
    // After the store: the scan's thread stops before the store goes.
    CTrendOverview trendOverview;
};
