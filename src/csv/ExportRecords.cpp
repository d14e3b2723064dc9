#include "csv/ExportRecords.h"

#include "csv/SqliteNumberText.h"
#include "store/CDataOperator.h"
#include "util/AsciiText.h"
#include "util/Log.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace ExportRecords {

namespace {

void encodeUtf8(QStringEncoder& encoder, QStringView text, std::string& out)
{
    out.resize(size_t(encoder.requiredSpace(text.size())));
    char* end = encoder.appendToBuffer(out.data(), text);
    out.resize(size_t(end - out.data()));
}

// A cell as the CSV shows it. Panels end some texts with a line feed that
// would only break the record for other programs; one in the middle is part
// of the text. The alarm ID column shows the alarm's text when it is known.
QStringView shownText(QStringView text, bool alarmColumn, const AlarmTextMap& alarmTexts)
{
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed >= 0 && lineFeed == text.size() - 1)
        text.chop(1);
    if (alarmColumn && !alarmTexts.empty()) {
        const auto found = alarmTexts.find(text.toString());
        if (found != alarmTexts.end())
            return found->second;
    }
    return text;
}

// Encodes the cells of a page into one reused vector of field texts, so a
// record costs no allocation once the first few have sized the strings.
class PageEncoder
{
public:
    explicit PageEncoder(const AlarmTextMap& alarmTexts)
        : alarmTexts(alarmTexts)
        , encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
    {
    }

    bool rows(const std::vector<PageRecord>& records, const RecordSink& sink)
    {
        for (const PageRecord& record : records) {
            const QStringList& cells = record.cells;
            fields.resize(size_t(cells.size()) + 1);
            fields[0] = std::to_string(record.key);
            for (qsizetype i = 0; i < cells.size(); ++i)
                encodeUtf8(encoder, shownText(cells[i], i == 2, alarmTexts), fields[size_t(i) + 1]);
            if (!sink(fields))
                return false;
        }
        return true;
    }

private:
    const AlarmTextMap& alarmTexts;
    QStringEncoder encoder;
    Fields fields;
};

// Bytes that SQLite's UTF-16 conversion would change: invalid UTF-8 and the
// noncharacters U+FFFE/U+FFFF, which it turns into U+FFFD.
bool needsWideConversion(const char* text, int length)
{
    if (isAsciiText(text, size_t(length)))
        return false;
    const QByteArrayView bytes(text, length);
    return !bytes.isValidUtf8() || bytes.contains("\xEF\xBF\xBE") || bytes.contains("\xEF\xBF\xBF");
}

// Export all in one pass over the table, cut into pages as the rowid page
// read cuts it, each page put in key order (records that share a key in
// table order): the bytes of reading page after page, at a third of the
// cost. Reading
// pages builds a map of QStrings per page through the store's connection,
// whose mutex every column call takes; here a private connection without
// that mutex hands UTF-8 bytes straight to the writer. Files this does not
// cover (alarm files with their side table, tables read by LIMIT/OFFSET,
// UTF-16 files) go through the page read. Returns false when not covered.
class OnePassExport
{
public:
    OnePassExport(CDataOperator& store, const AlarmTextMap& alarmTexts)
        : store(store)
        , alarmTexts(alarmTexts)
        , encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
    {
    }
    ~OnePassExport()
    {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    bool prepare()
    {
        if (!store.readsByRowid() || store.fileKind == AlarmData || store.rowsPerPage <= 0 || store.filePath.isEmpty())
            return false;
        if (sqlite3_open_v2(QFile::encodeName(store.filePath).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db, defaultBusyTimeoutMs());
        if (!hasUtf8Encoding())
            return false;
        const QString table = quoteIdentifier(store.tableName);
        const QString& rowid = store.rowidAlias();
        if (rowid.isEmpty())
            return false;
        const QByteArray sql = QStringLiteral("select * from %1 order by %2").arg(table, rowid).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        columns = sqlite3_column_count(statement);
        return columns == store.columnCount;
    }

    // Steps through the table; false with `error` set when SQLite failed.
    template<typename PageSink>
    bool run(PageSink&& writePage, QString& error)
    {
        const int ullTime = store.ullTimeIndex;
        std::vector<char> timeColumn(size_t(columns), 0);
        for (int i = 1; i < columns; ++i)
            timeColumn[size_t(i)] = store.isTimeColumn(i);
        const int sampleColumn = store.timeSampleColumn();
        bool numericTime = store.numericTime;

        const size_t rowsPerPage = size_t(store.rowsPerPage);
        const size_t cells = size_t(columns - 1 - (ullTime > 0 ? 1 : 0));
        rows.resize(rowsPerPage);
        keys.resize(rowsPerPage);
        size_t filled = 0;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (filled == 0 && sampleColumn >= 0 && sampleColumn < columns
                && CDataOperator::isMillisecondSample(wideText(sampleColumn)))
                numericTime = true;
            keys[filled] = sqlite3_column_int64(statement, 0);
            std::vector<std::string>& row = rows[filled];
            row.resize(cells + 1);
            char key[SqliteNumberText::bufferSize];
            row[0].assign(key, size_t(SqliteNumberText::formatInteger(keys[filled], key) - key));
            size_t cell = 1;
            for (int i = 1; i < columns; ++i) {
                if (i == ullTime)
                    continue;
                cellBytes(i, numericTime && timeColumn[size_t(i)], cell - 1, row[cell]);
                ++cell;
            }
            if (++filled == rowsPerPage) {
                if (!writePage(rows, order(filled)))
                    return true;
                filled = 0;
            }
        }
        if (rc != SQLITE_DONE) {
            error = describeSqliteCode(rc);
            if (error.isEmpty())
                error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        if (filled > 0)
            writePage(rows, order(filled));
        return true;
    }

private:
    bool hasUtf8Encoding()
    {
        sqlite3_stmt* pragma = nullptr;
        bool utf8 = false;
        if (sqlite3_prepare_v2(db, "pragma encoding", -1, &pragma, nullptr) == SQLITE_OK
            && sqlite3_step(pragma) == SQLITE_ROW)
            utf8 = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0)), "UTF-8") == 0;
        sqlite3_finalize(pragma);
        return utf8;
    }

    // The cell as the page read gives it: NULL empty, text up to a NUL.
    QString wideText(int i)
    {
        if (sqlite3_column_type(statement, i) == SQLITE_NULL)
            return QString();
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, i));
        QString s(text, sqlite3_column_bytes16(statement, i) / 2);
        const qsizetype nul = s.indexOf(QChar(0));
        if (nul >= 0)
            s.truncate(nul);
        return s;
    }

    void cellBytes(int i, bool timeCell, size_t cellIndex, std::string& out)
    {
        const int type = sqlite3_column_type(statement, i);
        if (type == SQLITE_NULL) {
            out.clear();
            return;
        }
        const bool replace = cellIndex == 2 && !alarmTexts.empty();
        if (!timeCell && !replace && numberBytes(type, i, out))
            return;
        if (type != SQLITE_BLOB && !timeCell && !replace) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            int length = sqlite3_column_bytes(statement, i);
            if (!needsWideConversion(text, length)) {
                if (const void* nul = std::memchr(text, 0, size_t(length)))
                    length = int(static_cast<const char*>(nul) - text);
                const void* lineFeed = std::memchr(text, '\n', size_t(length));
                if (lineFeed && static_cast<const char*>(lineFeed) == text + length - 1)
                    --length;
                out.assign(text, size_t(length));
                return;
            }
        }
        QString text = wideText(i);
        if (timeCell)
            text = CDataOperator::msToTimeText(text);
        encodeUtf8(encoder, shownText(text, replace, alarmTexts), out);
    }

    // An INTEGER or REAL cell in the text SQLite would give it, written by
    // us: SQLite's own formatting of REALs is half the cost of an export.
    // False for other cells and for the rare REAL that only SQLite can
    // render exactly (SqliteNumberText.h).
    bool numberBytes(int type, int i, std::string& out)
    {
        char text[SqliteNumberText::bufferSize];
        const char* end = nullptr;
        if (type == SQLITE_INTEGER)
            end = SqliteNumberText::formatInteger(sqlite3_column_int64(statement, i), text);
        else if (type == SQLITE_FLOAT)
            end = SqliteNumberText::formatReal(sqlite3_column_double(statement, i), text);
        if (!end)
            return false;
        out.assign(text, size_t(end - text));
        return true;
    }

    // Positions of the page's records in key order, records of one key in
    // table order. Pages of files keyed by their rowid are in order already.
    const std::vector<size_t>& order(size_t filled)
    {
        positions.resize(filled);
        for (size_t i = 0; i < filled; ++i)
            positions[i] = i;
        bool ascending = true;
        for (size_t i = 1; i < filled && ascending; ++i)
            ascending = keys[i - 1] <= keys[i];
        if (!ascending)
            std::stable_sort(positions.begin(), positions.end(), [this](size_t a, size_t b) { return keys[a] < keys[b]; });
        return positions;
    }

    CDataOperator& store;
    const AlarmTextMap& alarmTexts;
    QStringEncoder encoder;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int columns = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<qint64> keys;
    std::vector<size_t> positions;
};

} // namespace

Fields header(const QStringList& columns)
{
    Fields names;
    names.reserve(size_t(columns.size()));
    for (const QString& column : columns) {
        const QByteArray utf8 = column.toUtf8();
        names.emplace_back(utf8.constData(), size_t(utf8.size()));
    }
    return names;
}

bool forEachOfPage(const RecordPage& page, const AlarmTextMap& alarmTexts, const RecordSink& sink)
{
    PageEncoder encoder(alarmTexts);
    return encoder.rows(page.records, sink);
}

WalkResult forEachRecord(CDataOperator& store, const AlarmTextMap& alarmTexts, const RecordSink& sink,
                         const CsvProgress& progress)
{
    WalkResult result;
    const int pages = store.pageCount();
    OnePassExport onePass(store, alarmTexts);
    if (onePass.prepare()) {
        int page = 0;
        QString error;
        const bool read = onePass.run(
            [&](const std::vector<Fields>& rows, const std::vector<size_t>& order) {
                for (size_t i : order) {
                    if (!sink(rows[i])) {
                        result.status = WalkResult::Stopped;
                        return false;
                    }
                }
                ++page;
                if (progress && !progress(page, pages)) {
                    result.status = WalkResult::Cancelled;
                    return false;
                }
                return true;
            },
            error);
        if (!read)
            result = WalkResult{WalkResult::ReadFailed, store.filePath + QStringLiteral(": ") + error};
        return result;
    }
    PageEncoder encoder(alarmTexts);
    // Each page into a page of our own: the store's page is the one the
    // window shows, and must not turn into the last page exported.
    RecordPage read;
    for (int p = 1; p <= pages; ++p) {
        // A page that reads back empty (records deleted by another program
        // since the pages were counted) has nothing to write. A page that
        // cannot be read would leave a gap in a file that claims to hold
        // every record; the export fails instead.
        const CDataOperator::PageResult pageRead = store.readPage(p, read);
        if (pageRead == CDataOperator::NoRecordThere)
            continue;
        if (pageRead != CDataOperator::PageRead) {
            const QString why = describeSqliteCode(store.errorCode);
            result = WalkResult{WalkResult::ReadFailed,
                                store.filePath + QStringLiteral(": page %1 could not be read").arg(p)
                                    + (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why))};
            break;
        }
        if (!encoder.rows(read.records, sink)) {
            result.status = WalkResult::Stopped;
            break;
        }
        if (progress && !progress(p, pages)) {
            result.status = WalkResult::Cancelled;
            break;
        }
    }
    return result;
}

} // namespace ExportRecords
