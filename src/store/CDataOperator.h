#pragma once
#include "store/CppSQLite3.h"
#include "store/RecordPage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The store of one open data-record file: opens it, decides its kind, finds
// the shown table and its columns, counts the records, reads pages of
// records as text, edits records in place and extracts time ranges into new
// files. It reports by result codes and never shows a message; swallowed
// SQLite errors go to the debug channel.
//
// `page` is the one copy of the page the window shows: the document hands
// it out read-only and the views read it by position. Edits change it here,
// in the same call that changes the file, so what the grid shows is what a
// fresh read of the page would give.
//
// Pages are read by rowid range: the rowid at which each page starts is
// found when the records are counted at open (and kept true across adds and
// deletes), so the last page of a file of millions of records costs what
// the first does. A table without rowid (or one SQLite would scan through
// an index) is read with LIMIT/OFFSET; both give the same records in the
// same order.
//
// The rules about the file live here and nowhere else: which columns hold
// times, whether the file stores times as milliseconds, and which name
// reaches the rowid. The grid, the CSV export and the commands ask.
class CDataOperator
{
public:
    // openDataFile. NotReadable leaves recordCount telling why: -1 no table
    // or no database, 0 an empty table.
    enum OpenResult { Opened = 0, NothingAtPath = -1, NotReadable = -2 };
    // readPage. The page read before stays on every failure.
    enum PageResult { PageRead = 0, NoSuchPage = -1, NoRecordThere = -2, NoColumns = -3, PageReadError = -5 };
    // addRecord, deleteRecord, updateCell. NotWritten: SQLite gave a
    // non-zero result (busy after the timeout, read-only); EditError: an
    // SQLite error (no such column, not a database). On failure neither
    // the file nor the page changed.
    enum EditResult { Edited = 0, NoSuchRecord = -1, NotWritten = -2, EditError = -3 };
    // exportTimeRange. A file this call created is gone again on failure.
    enum ExtractResult { Extracted = 0, TableEmpty = -1, NoneInRange = -2, ExtractError = -3, ExtractCancelled = -4 };

    CDataOperator();
    CDataOperator(const CDataOperator&) = delete;
    CDataOperator& operator=(const CDataOperator&) = delete;
    virtual ~CDataOperator();

    int setRowsPerPage(int n);
    // On NotReadable errorCode tells a locked or damaged file from one that
    // is none.
    OpenResult openDataFile(const QString& path, DataFileKind& kind);
    int closeDataFile();
    // Replaces `page` with page p (from 1) and remembers p as pageNumber.
    PageResult readPage(int p);
    // Reads page p into `into`, leaving `page` alone: for readers that walk
    // every page (export) while the window goes on showing its own.
    PageResult readPage(int p, RecordPage& into);
    void judgeAlarmData(const QString& path);

    // Whether a time value sampled from a file means the file stores
    // milliseconds: a number without ':'. An empty (NULL) or non-numeric
    // value decides nothing.
    static bool isMillisecondSample(const QString& sample);
    // Milliseconds since 1970 (UTC) as text <-> local record time text.
    static QString msToTimeText(const QString& text);
    // Seconds since 1970 as local record time text without milliseconds;
    // empty when the C library cannot place them in local time.
    static QString recordTimeText(qint64 seconds);
    static QString timeTextToMs(const QString& text);

    // Appends a record with the current time and zeros; `row` gets its key
    // and the cells as the grid shows them. recordCount and the page count
    // follow. When `page` is the last page and the record lands on it, the
    // record is appended to `page` too.
    EditResult addRecord(QStringList& row);
    // Deletes the record at position `index` of `page` (by its rowid, so of
    // two records sharing a key only the chosen one goes; by key where the
    // table has no rowid) and takes it out of `page`.
    EditResult deleteRecord(int index);
    // Deletes the records at these positions of `page` in one transaction:
    // all of them, or (on any failure, NoSuchRecord when one is no longer
    // in the file) none, the file and `page` as they were.
    EditResult deleteRecords(std::vector<int> indices);
    // Writes `newText` into column `columnName` of the record at position
    // `index` of `page`, as a time when the column holds times, and puts it
    // into `page`. The caller has checked the text for its column.
    EditResult updateCell(int index, const QString& columnName, const QString& newText);

    // Copies the records whose CollectTime lies in [start, end] into a new
    // file at newPath. `progress`, when given, is called with the records
    // copied so far and stops the copy (ExtractCancelled, the new file
    // removed) when it returns false.
    ExtractResult exportTimeRange(const QString& newPath, const QString& start, const QString& end,
                                  const std::function<bool(qint64)>& progress = {});

    // Whether the times of CollectTime never decrease in rowid order. The
    // store does not look for itself (that takes a pass over the file); the
    // document tells it what its overview found, and keeps it true across
    // edits. While true, time ranges and the search for a time go by
    // bisection on the rowid instead of reading every record.
    void setTimesOrdered(bool ordered) { timesOrdered = ordered; }
    bool knowsTimesOrdered() const { return timesOrdered; }
    // findTime. NoneAtOrAfter: no record's time is at or after it.
    enum SeekResult { Found = 0, NoneAtOrAfter = -1, SeekError = -2, SeekCancelled = -3 };
    // The first record at or after `timeText` (record time text, local):
    // where the times are ordered, the first in rowid order, by bisection;
    // otherwise the earliest of those times (the first in rowid order among
    // equal ones), by a pass over the table that calls `keepGoing` now and
    // then and stops when it returns false. `rowid` gets the record's rowid.
    SeekResult findTime(const QString& timeText, qint64& rowid, const std::function<bool()>& keepGoing = {});
    // The page (from 1) that holds the record with `rowid`; 0 when the
    // pages are not read by rowid or the rowid lies before the first record.
    int pageOfRowid(qint64 rowid) const;

    // Number of pages of rowsPerPage records (0 for an empty table).
    int pageCount() const;
    // Whether column i of the shown table (0 = key, ullTime counted) holds
    // times: CollectTime of a sample file wherever it stands, columns 2 and
    // 5 of an alarm table, column 1 of an operation log.
    bool isTimeColumn(int tableColumn) const;
    // The same for column i of `page.columns` (ullTime left out, the alarm
    // side table's columns behind the main table's: its first is a time).
    bool isShownTimeColumn(int shownColumn) const;
    // The table column whose value on the first record of a page decides
    // whether the file stores milliseconds (isMillisecondSample), or -1.
    int timeSampleColumn() const;
    // rowid, _rowid_ or oid, whichever no column shadows; empty when the
    // table has no rowid we can name.
    const QString& rowidAlias() const { return rowidName; }
    // Whether pages are read by rowid range (false: LIMIT/OFFSET).
    bool readsByRowid() const { return rowidPaging; }
    // Columns of the shown table without ullTime.
    int shownColumnCount() const { return columnCount - (ullTimeIndex > 0 ? 1 : 0); }
    // The column of `page.columns` that curves and the overview take for
    // the time: the first time column after the key, or column 1.
    int shownTimeColumn() const;

    // Set before openDataFile by callers that only read (the command-line
    // tool): the file is opened with SQLITE_OPEN_READONLY, so nothing is
    // written to it and a -wal beside it stays as it is.
    bool readOnly = false;
    // Set before openDataFile by callers that read the whole table
    // themselves (the alarm analysis): the open decides the kind, the
    // table, its columns, the rowid's name and the time storage (from the
    // first record, as a page read would), but counts no records
    // (recordCount stays -1) and reads no page - a count alone reads every
    // page of the table.
    bool shapeOnly = false;
    // The SQLite code and message behind the last failed open, page read or
    // extraction (0 and empty when it had none, as for a missing key); see
    // describeSqliteCode for the codes a user can act on.
    int errorCode = 0;
    QString errorText;

    // Members read by the document, the views and the commands; only the
    // store writes them.
    CppSQLite3DB db;
    bool opened = false;
    int rowsPerPage = 0;
    int columnCount = 0;
    int recordCount = -1;
    DataFileKind fileKind = UnknownFile;
    bool numericTime = false;
    int collectTimeIndex = -1;
    int ullTimeIndex = -1;
    QString tableName;
    QString sideTableName = QStringLiteral("AlarmTableSideTable");
    QString filePath;
    RecordPage page;
    int pageNumber = 0; // the page `page` holds, from 1; 0 before the first read
    std::map<int, std::map<QString, QString>> alarmTexts;
    // The names of the eight languages of alarmTexts: the AlarmTextTable's
    // column names after ID ("Language1" … where the file names none).
    QStringList alarmLanguageNames;

private:
    int discoverTables();
    void openConnection(const QString& path);
    void noteError(const CppSQLite3Exception& e);
    void chooseRowidAlias();
    void findPageStarts(qint64 records);
    void pageStartsAfterAdd(qint64 newRowid);
    void pageStartsAfterDelete(const std::vector<qint64>& deletedRowids);
    bool keyIsRowid();
    QString keyColumn() const;
    // The WHERE clause that names record `index` of the page, and binds its
    // value as parameter `n` of `statement`.
    QString recordCondition(const PageRecord& record) const;
    void bindRecord(CppSQLite3Statement& statement, int n, const PageRecord& record) const;
    int readMainRows(int p, std::vector<PageRecord>& records);
    // Whether CollectTime holds milliseconds, decided by its first value
    // (its first non-NULL one when that is NULL); nothing for an empty
    // table. The time-range extraction compares against this form.
    std::optional<bool> collectTimeInMilliseconds();
    // The records of [lower, upper] (CollectTime between them), in table
    // order: by bisection while the times are known to be ordered.
    CppSQLite3Statement prepareTimeRange(const QString& lower, const QString& upper);
    int readSideRows(std::vector<PageRecord>& records);

    bool rowidPaging = false;
    bool rowidReadable = false;           // records carry their rowid
    QString rowidName;                    // rowid, _rowid_ or oid: whichever no column shadows
    std::vector<sqlite3_int64> pageStarts; // rowid of each page's first record
    qint64 pagedRecords = 0;              // records the starts account for
    qint64 maxRowid = 0;
    int keyRowidState = -1;               // -1 unknown, 0 no, 1 the key column is the rowid
    bool sideColumnsAdded = false;
    bool timesOrdered = false;
};
