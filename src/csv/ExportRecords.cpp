#include "csv/ExportRecords.h"

#include "csv/SqliteNumberText.h"
#include "store/CDataOperator.h"
#include "util/AsciiText.h"
#include "util/BatchQueue.h"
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
// cost. Reading pages builds a map of QStrings per page through the
// store's connection, whose mutex every column call takes; here a private
// connection without that mutex hands UTF-8 bytes straight to the writer.
// Files this does not cover (alarm files with their side table, tables
// read by LIMIT/OFFSET, UTF-16 files) go through the page read.
//
// Two threads share the work: one steps SQLite and copies each record's
// values as they are (numbers as numbers, text as bytes) into a batch;
// the caller's thread turns them into texts and hands them on, to the
// writer and the progress report, while the next batch is read. When the
// writing side falls behind, the reading one also formats the numbers of
// the batch it filled, so on two cores an export takes about half of its
// CPU time. Three batches of a few thousand records go round (two when a
// page is longer than that), so memory does not grow with the file.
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
        sqlite3_close_v2(db);
    }

    // False when the file is not one this export covers.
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
        if (columns != store.columnCount)
            return false;
        // What the reading thread needs of the store, taken here: the
        // store is not to be asked from two threads.
        ullTime = store.ullTimeIndex;
        timeColumn.assign(size_t(columns), 0);
        for (int i = 1; i < columns; ++i)
            timeColumn[size_t(i)] = store.isTimeColumn(i);
        sampleColumn = store.timeSampleColumn();
        numericTime = store.numericTime;
        rowsPerPage = size_t(store.rowsPerPage);
        width = size_t(columns - 1 - (ullTime > 0 ? 1 : 0));
        return true;
    }

    // Reads the table on a thread of its own and gives each page's records,
    // in page order, to `sink`; `pageDone` is called after each page and
    // false from it stops the walk.
    WalkResult run(const RecordSink& sink, const std::function<bool()>& pageDone)
    {
        // A batch holds whole pages; with pages longer than a batch wants,
        // two batches, not three: two pages of raw values take about what
        // one page of texts did when one thread did everything.
        BatchQueue<Batch> queue(rowsPerPage < batchRecords ? 3 : 2);
        ProducerThread<Batch> reader(queue, [this](BatchQueue<Batch>& batches) { read(batches); });
        if (!reader.startFailure().empty())
            return WalkResult{WalkResult::ReadFailed, store.filePath + QStringLiteral(": cannot start reading: ")
                                                          + QString::fromLocal8Bit(reader.startFailure().c_str())};
        Fields fields(width + 1);
        while (Batch* batch = queue.next()) {
            size_t first = 0;
            for (const size_t end : batch->pageEnds) {
                for (const size_t record : order(*batch, first, end)) {
                    recordTexts(*batch, record, fields);
                    if (!sink(fields))
                        return WalkResult{WalkResult::Stopped, {}};
                }
                if (!pageDone())
                    return WalkResult{WalkResult::Cancelled, {}};
                first = end;
            }
            if (batch->failed)
                return WalkResult{WalkResult::ReadFailed, store.filePath + QStringLiteral(": ") + batch->error};
            queue.done(batch);
        }
        return WalkResult{};
    }

private:
    using Key = decltype(PageRecord::key);

    // A run of whole pages as SQLite gave them, none of it text yet.
    struct Batch {
        // Numbers as SQLite holds them; texts as bytes in `bytes`: UTF-8
        // ready to write, or UTF-16 for the cells that need the page
        // read's conversions (time, alarm texts, bytes that are not UTF-8).
        enum Type : std::uint8_t { Null, Integer, Real, Utf8, Utf16, TimeUtf16 };
        struct Cell {
            union {
                std::int64_t integer = 0;
                double real;
                std::size_t offset;
            };
            std::uint32_t length = 0; // bytes
            Type type = Null;
        };
        std::vector<Key> keys;
        std::vector<Cell> cells; // `width` per record
        std::vector<size_t> pageEnds; // record count at the end of each page
        std::string bytes;
        bool failed = false;
        QString error;

        void clear()
        {
            keys.clear();
            cells.clear();
            pageEnds.clear();
            bytes.clear();
        }
    };

    // A batch goes to the other thread after the page that brings it to
    // this many records (or bytes of text): large enough that handing it
    // over costs nothing, small enough that three stay small.
    static constexpr size_t batchRecords = 4096;
    static constexpr size_t batchBytes = 1 << 20;

    // The reading thread.
    void read(BatchQueue<Batch>& queue)
    {
        Batch* batch = queue.empty();
        if (!batch)
            return;
        batch->clear();
        size_t inPage = 0;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (inPage == 0 && sampleColumn >= 0 && sampleColumn < columns
                && CDataOperator::isMillisecondSample(wideText(sampleColumn)))
                numericTime = true;
            batch->keys.push_back(Key(sqlite3_column_int64(statement, 0)));
            const size_t first = batch->cells.size();
            batch->cells.resize(first + width);
            size_t cell = 0;
            for (int i = 1; i < columns; ++i) {
                if (i == ullTime)
                    continue;
                copyCell(i, numericTime && timeColumn[size_t(i)], cell, batch->cells[first + cell], batch->bytes);
                ++cell;
            }
            if (++inPage < rowsPerPage)
                continue;
            inPage = 0;
            batch->pageEnds.push_back(batch->keys.size());
            if (batch->keys.size() >= batchRecords || batch->bytes.size() >= batchBytes) {
                // The writing side is behind (turning numbers into text is
                // most of its work, and more than the reading): take that
                // work off it for this batch, so both threads stay busy.
                if (queue.waiting() > 0)
                    writeNumbers(*batch);
                queue.full(batch);
                if (!(batch = queue.empty()))
                    return;
                batch->clear();
            }
        }
        if (rc != SQLITE_DONE) {
            batch->failed = true;
            batch->error = describeSqliteCode(rc);
            if (batch->error.isEmpty())
                batch->error = QString::fromUtf8(sqlite3_errmsg(db));
        }
        if (inPage > 0)
            batch->pageEnds.push_back(batch->keys.size());
        queue.full(batch);
    }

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

    static void addBytes(Batch::Cell& cell, Batch::Type type, const char* bytes, size_t length, std::string& to)
    {
        cell.offset = to.size();
        cell.length = std::uint32_t(length);
        cell.type = type;
        to.append(bytes, length);
    }

    // Copies the cell for the formatting thread. INTEGER and REAL cells are
    // formatted there; text that is valid UTF-8 is cut as the page read
    // cuts it here, where the bytes are at hand.
    void copyCell(int i, bool timeCell, size_t cellIndex, Batch::Cell& cell, std::string& bytes)
    {
        const int type = sqlite3_column_type(statement, i);
        if (type == SQLITE_NULL) {
            cell.type = Batch::Null;
            return;
        }
        const bool replace = cellIndex == 2 && !alarmTexts.empty();
        if (!timeCell && !replace) {
            if (type == SQLITE_INTEGER) {
                cell.integer = sqlite3_column_int64(statement, i);
                cell.type = Batch::Integer;
                return;
            }
            if (type == SQLITE_FLOAT) {
                cell.real = sqlite3_column_double(statement, i);
                cell.type = Batch::Real;
                return;
            }
            if (type != SQLITE_BLOB) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                int length = sqlite3_column_bytes(statement, i);
                if (!needsWideConversion(text, length)) {
                    if (const void* nul = std::memchr(text, 0, size_t(length)))
                        length = int(static_cast<const char*>(nul) - text);
                    const void* lineFeed = std::memchr(text, '\n', size_t(length));
                    if (lineFeed && static_cast<const char*>(lineFeed) == text + length - 1)
                        --length;
                    addBytes(cell, Batch::Utf8, text, size_t(length), bytes);
                    return;
                }
            }
        }
        const QString text = wideText(i);
        // UTF-16 at an even offset, so the other thread reads it in place.
        if (bytes.size() % 2)
            bytes.push_back('\0');
        addBytes(cell, timeCell ? Batch::TimeUtf16 : Batch::Utf16, reinterpret_cast<const char*>(text.utf16()),
                 size_t(text.size()) * 2, bytes);
    }

    // The text of an INTEGER or REAL cell at `out`; returns its end.
    static char* numberText(const Batch::Cell& cell, char* out)
    {
        return cell.type == Batch::Integer ? SqliteNumberText::formatInteger(cell.integer, out)
                                           : SqliteNumberText::realText(cell.real, out);
    }

    // Turns the batch's numbers into text in place, on the reading thread.
    static void writeNumbers(Batch& batch)
    {
        char number[SqliteNumberText::bufferSize];
        for (Batch::Cell& cell : batch.cells) {
            if (cell.type == Batch::Integer || cell.type == Batch::Real)
                addBytes(cell, Batch::Utf8, number, size_t(numberText(cell, number) - number), batch.bytes);
        }
    }

    // The texts of one record, on the caller's thread.
    void recordTexts(const Batch& batch, size_t record, Fields& fields)
    {
        char number[SqliteNumberText::bufferSize];
        fields[0].assign(number, size_t(SqliteNumberText::formatInteger(batch.keys[record], number) - number));
        const Batch::Cell* cells = batch.cells.data() + record * width;
        for (size_t c = 0; c < width; ++c) {
            const Batch::Cell& cell = cells[c];
            std::string& out = fields[c + 1];
            switch (cell.type) {
            case Batch::Null:
                out.clear();
                break;
            case Batch::Integer:
            case Batch::Real:
                out.assign(number, size_t(numberText(cell, number) - number));
                break;
            case Batch::Utf8:
                out.assign(batch.bytes.data() + cell.offset, cell.length);
                break;
            case Batch::Utf16:
            case Batch::TimeUtf16: {
                QString text(reinterpret_cast<const QChar*>(batch.bytes.data() + cell.offset), qsizetype(cell.length / 2));
                if (cell.type == Batch::TimeUtf16)
                    text = CDataOperator::msToTimeText(text);
                encodeUtf8(encoder, shownText(text, c == 2, alarmTexts), out);
                break;
            }
            }
        }
    }

    // Positions of a page's records in key order, records of one key in
    // table order. Pages of files keyed by their rowid are in order already.
    const std::vector<size_t>& order(const Batch& batch, size_t first, size_t end)
    {
        positions.resize(end - first);
        for (size_t i = first; i < end; ++i)
            positions[i - first] = i;
        bool ascending = true;
        for (size_t i = first + 1; i < end && ascending; ++i)
            ascending = batch.keys[i - 1] <= batch.keys[i];
        if (!ascending)
            std::stable_sort(positions.begin(), positions.end(),
                             [&batch](size_t a, size_t b) { return batch.keys[a] < batch.keys[b]; });
        return positions;
    }

    CDataOperator& store;
    const AlarmTextMap& alarmTexts;
    QStringEncoder encoder;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int columns = 0;
    int ullTime = 0;
    std::vector<char> timeColumn;
    int sampleColumn = -1;
    bool numericTime = false;
    size_t rowsPerPage = 0;
    size_t width = 0; // cells per record after the key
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
        return onePass.run(sink, [&] { return !progress || progress(++page, pages); });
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
