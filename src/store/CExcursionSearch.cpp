/*
 * Finds runs of records whose value in one column lies beyond an upper or lower limit, reading a
 * sample file on a read-only SQLite connection of its own. run opens and registers that connection
 * so cancel can interrupt it, prepares one candidate statement that lets SQLite pass over records
 * within the limits, and reads it over the rowid ranges plan chooses: only the overview buckets
 * that can cross a limit, or the whole table in fixed chunks. Each candidate is checked again in
 * C++, and an OpenRun gathers consecutive records on the same side, with a seek for any record
 * between two candidates deciding whether they are consecutive. close turns a finished run into an
 * Excursion, and wallMilliseconds supplies both its duration and the time-range test.
 */
#include "store/CExcursionSearch.h"

#include "store/CDataOperator.h"
#include "store/CppSQLite3.h"
#include "util/NumberText.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The first bucket's range starts here and the last one ends at highestRowid, so records before
// the first bucket's start, or appended after the overview was made, are still read.
constexpr qint64 lowestRowid = std::numeric_limits<qint64>::min();
constexpr qint64 highestRowid = std::numeric_limits<qint64>::max();
// Rowids per statement when the whole table is read: each statement ends
// its read (and the lock an edit in the window waits for) within some
// 30 ms, and progress moves on after each.
constexpr qint64 chunkRowids = 131072;

// The affinity SQLite gives a column of this declared type (its rules of
// "Determination Of Column Affinity").
bool hasTextAffinity(const char* declared)
{
    // A null declared type counts as not text.
    if (!declared)
        return false;
    const QByteArray type = QByteArray(declared).toUpper();
    // INT is tested before the text words because it takes precedence: "INTCHAR" gives integer
    // affinity, while "VARCHAR" gives text.
    if (type.contains("INT"))
        return false;
    return type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT");
}

// Passing nullptr as the database name makes SQLite search every attached database for the table.
bool columnHasTextAffinity(sqlite3* db, const TrendSource& source, const QString& column)
{
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(db, nullptr, source.table.toUtf8().constData(), column.toUtf8().constData(),
                                      &declared, nullptr, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return true; // unknown: take every record as a candidate, which is never wrong
    return hasTextAffinity(declared);
}

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
};

// Copies by length, so bytes after an embedded NUL are kept, and a NULL cell becomes the empty
// string. The text is fetched before its byte count, so the count is the length of the text form.
std::string columnBytes(sqlite3_stmt* statement, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, i))) : std::string();
}

// The run being gathered.
struct OpenRun {
    // When open is false the other fields are left over from the last run and are not read until a
    // new run overwrites them.
    bool open = false;
    Excursion::Side side = Excursion::Above;
    qint64 firstRowid = 0;
    qint64 lastRowid = 0;
    std::string firstTime;
    std::string lastTime;
    double extreme = 0;
    std::string extremeText;
    qint64 records = 0;
};

} // namespace

// Worked cases: 12000 gives "12", 1250 gives "1.25", and -500 gives "-0.5".
QString Excursion::secondsText() const
{
    if (!milliseconds)
        return QString();
    const qint64 ms = *milliseconds;
    QString text = QString::number(ms / 1000);
    if (const qint64 rest = std::abs(ms % 1000)) {
        // Integer division drops the sign when the whole part is zero, so -500 / 1000 is 0, and
        // the minus sign has to be put back by hand.
        if (ms < 0 && ms / 1000 == 0)
            text = QStringLiteral("-0");
        // The remainder is padded to three digits and trailing zeros are then cut, so 50 becomes
        // "050" and then "05".
        QString fraction = QString::asprintf("%03d", int(rest));
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        text += u'.' + fraction;
    }
    return text;
}

std::optional<qint64> CExcursionSearch::wallMilliseconds(QStringView text)
{
    // "%d-%02d-%02d %02d:%02d:%02d" and an optional ".mmm".
    int i = 0;
    // Both lambdas advance the shared index i. number reads at most maxDigits digits and fails if
    // it reads fewer than minDigits, so the year may have one to six digits and every other field
    // exactly two.
    const auto number = [&](int minDigits, int maxDigits, qint64& value) {
        int digits = 0;
        value = 0;
        while (i < text.size() && digits < maxDigits && text[i].isDigit()) {
            value = value * 10 + text[i].digitValue();
            ++i;
            ++digits;
        }
        return digits >= minDigits;
    };
    const auto expect = [&](char16_t c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    qint64 year, month, day, hour, minute, second;
    if (!number(1, 6, year) || !expect(u'-') || !number(2, 2, month) || !expect(u'-') || !number(2, 2, day)
        || !expect(u' ') || !number(2, 2, hour) || !expect(u':') || !number(2, 2, minute) || !expect(u':')
        || !number(2, 2, second))
        return std::nullopt;
    qint64 ms = 0;
    // The fraction is brought to milliseconds: ".5" reads 5 with count 1 and is scaled up to 500,
    // while ".12345" is cut down to 123, truncated rather than rounded.
    if (expect(u'.')) {
        const int start = i;
        qint64 digits = 0;
        if (!number(1, 9, digits))
            return std::nullopt;
        int count = i - start;
        while (count > 3) {
            digits /= 10;
            --count;
        }
        while (count < 3) {
            digits *= 10;
            ++count;
        }
        ms = digits;
    }
    // The whole text has to be consumed, so anything trailing makes the text invalid. Each field
    // is checked only against its own range.
    if (i != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    // Days from 1970-01-01 of a proleptic Gregorian date.
    const qint64 y = year - (month <= 2 ? 1 : 0);
    // Trace for 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and days = 584388 +
    // 135080 - 719468 = 0. Flooring era for negative years keeps yoe within 0..399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 days = era * 146097 + doe - 719468;
    // For example, 1970-01-01 00:00:01.5 gives 0 + 1000 + 500 = 1500.
    return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
}

CExcursionSearch::CExcursionSearch(TrendSource source, ExcursionLimits limits)
    : source(std::move(source)), limits(std::move(limits))
{
}

void CExcursionSearch::cancel()
{
    // The flag is set before taking the lock, so a run that has not registered its connection yet,
    // or is between two ranges, still sees it at its next check.
    stopRequested = true;
    const std::lock_guard<std::mutex> lock(connectionMutex);
    if (connection)
        sqlite3_interrupt(connection);
}

// Returns the rowid ranges to read, each weighted for progress. An empty result means there is
// nothing to read.
std::vector<CExcursionSearch::Range> CExcursionSearch::plan(sqlite3* db, const CTrendBuckets* buckets)
{
    std::vector<Range> ranges;
    // The index is -1 when the overview does not cover this column, and then the whole table is
    // read.
    const int column = buckets ? int(buckets->columns().indexOf(limits.column)) : -1;
    if (buckets && column >= 0 && !buckets->isEmpty()) {
        const int count = buckets->bucketCount();
        for (int b = 0; b < count; ++b) {
            const double low = buckets->low(b, column);
            const double high = buckets->high(b, column);
            // NaN (an empty bucket) compares false: passed over, unless it
            // is the last, whose range takes the records appended since.
            const bool crosses = (limits.above && high > *limits.above) || (limits.below && low < *limits.below);
            // A bucket that cannot cross a limit is skipped, but the last bucket is always kept
            // because its range also holds records appended since.
            if (!crosses && b + 1 < count)
                continue;
            // Each bucket's range runs up to the rowid just before the next bucket's start, so
            // together the kept ranges leave no rowid out.
            const qint64 first = b == 0 ? lowestRowid : buckets->bucket(b).startRowid;
            const qint64 last = b + 1 == count ? highestRowid : buckets->bucket(b + 1).startRowid - 1;
            // The weight is at least 1, so an empty bucket still moves progress forward.
            const double weight = double(std::max<qint64>(1, buckets->bucket(b).records));
            // Neighbours read as one statement, up to a bucket's worth of
            // records more than a chunk, so the read lock still goes often.
            if (!ranges.empty() && ranges.back().last + 1 == first && ranges.back().weight < double(chunkRowids)) {
                // The bucket is adjacent to the previous range, so it is joined to it instead of
                // costing a statement of its own.
                ranges.back().last = last;
                ranges.back().weight += weight;
            } else {
                ranges.push_back({first, last, weight});
            }
        }
        return ranges;
    }
    // No overview: the whole table, in chunks of rowids.
    Statement bounds(db, QStringLiteral("SELECT min(%1), max(%1) FROM %2")
                             .arg(source.rowid, quoteIdentifier(source.table)));
    // An empty table has a NULL min, which yields no ranges, and run then reports Found with no
    // excursions.
    if (!bounds.get() || sqlite3_step(bounds.get()) != SQLITE_ROW
        || sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL)
        return ranges;
    const qint64 low = sqlite3_column_int64(bounds.get(), 0);
    const qint64 high = sqlite3_column_int64(bounds.get(), 1);
    for (qint64 first = low;;) {
        // With rowids 1..300000 this gives [1,131072], [131073,262144] and [262145,300000], the
        // last chunk being cut off at high.
        const qint64 last = high - first < chunkRowids ? high : first + chunkRowids - 1;
        ranges.push_back({first, last, double(last - first + 1)});
        if (last == high)
            break;
        first = last + 1;
    }
    return ranges;
}

CExcursionSearch::Result CExcursionSearch::run(const CTrendBuckets* buckets, const std::function<void(double)>& progress)
{
    // Results are cleared, so an object used for a second run starts afresh.
    found.clear();
    error.clear();
    candidateCount = 0;
    const int valueIndex = int(source.valueColumns.indexOf(limits.column));
    if (valueIndex < 0) {
        error = QStringLiteral("no value column '%1'").arg(limits.column);
        return NoSuchColumn;
    }
    sqlite3* db = nullptr;
    // Read-only: the search never changes, locks for writing or leaves a
    // journal on the user's file.
    if (sqlite3_open_v2(source.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle that carries the error message and must be
        // closed. A null handle means SQLite could not allocate one.
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return SearchError;
    }
    sqlite3_busy_timeout(db, CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS);
    {
        const std::lock_guard<std::mutex> lock(connectionMutex);
        // The connection is registered under the mutex, so cancel either sees it and interrupts it
        // or sees nothing.
        connection = db;
    }
    // Every return after the open goes through finish. It unregisters the connection before
    // closing it, so cancel can never interrupt a handle that is already closed.
    const auto finish = [&](Result outcome) {
        {
            const std::lock_guard<std::mutex> lock(connectionMutex);
            connection = nullptr;
        }
        sqlite3_close(db);
        return outcome;
    };
    // Any failure after cancel was asked for, or an interrupt, counts as Cancelled rather than as
    // an error.
    const auto failed = [&](int rc) {
        if (stopRequested || rc == SQLITE_INTERRUPT)
            return finish(Cancelled);
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return finish(SearchError);
    };
    if (stopRequested)
        return finish(Cancelled);

    const QString table = quoteIdentifier(source.table);
    const QString value = quoteIdentifier(limits.column);
    // The candidates. Beside a number, SQLite compares by type: text and
    // blobs sort above every number, so "v > X" takes every cell that is
    // text and the curves' reading decides; only a search below alone
    // asks for them by "v >= ''" (false for numbers and NULL). In a column
    // of TEXT affinity SQLite would compare the limit as text, so there
    // every cell that is not NULL is a candidate.
    QString condition;
    if (columnHasTextAffinity(db, source, limits.column)) {
        condition = QStringLiteral("%1 IS NOT NULL").arg(value);
    } else {
        // With above = 10 and below = 2 the condition is "v > ?3 OR v < ?4". With below alone it
        // is "v < ?4 OR v >= ''", which also takes text cells whose leading number may lie below
        // the limit.
        QStringList tests;
        if (limits.above)
            tests << QStringLiteral("%1 > ?3").arg(value);
        if (limits.below)
            tests << QStringLiteral("%1 < ?4").arg(value);
        if (!limits.above)
            tests << QStringLiteral("%1 >= ''").arg(value);
        condition = tests.join(QStringLiteral(" OR "));
    }
    // Parameters ?1 and ?2 are rebound for each range, while ?3 and ?4 stay bound for the whole
    // run. The columns come back as rowid, time, value, in that order.
    Statement candidates(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 >= ?1 AND %1 <= ?2 AND (%5) ORDER BY %1")
                                 .arg(source.rowid, quoteIdentifier(source.timeColumn), value, table, condition));
    Statement between(db, QStringLiteral("SELECT 1 FROM %2 WHERE %1 > ?1 AND %1 < ?2 LIMIT 1").arg(source.rowid, table));
    if (!candidates.get() || !between.get()) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return finish(SearchError);
    }
    // A parameter for a missing limit never appears in the condition, so it is left unbound.
    if (limits.above)
        sqlite3_bind_double(candidates.get(), 3, *limits.above);
    if (limits.below)
        sqlite3_bind_double(candidates.get(), 4, *limits.below);

    const std::vector<Range> ranges = plan(db, buckets);
    double total = 0;
    for (const Range& range : ranges)
        total += range.weight;

    const bool timeRange = limits.from || limits.to;
    // Times stored as milliseconds are turned back into record time text first, so
    // wallMilliseconds can parse either storage.
    const auto shownTime = [&](const std::string& stored) {
        const QString text = QString::fromUtf8(stored);
        return source.millisecondTimes ? CDataOperator::msToTimeText(text) : text;
    };
    OpenRun run;
    const auto close = [&] {
        if (!run.open)
            return;
        run.open = false;
        Excursion e;
        e.side = run.side;
        e.firstRowid = run.firstRowid;
        e.lastRowid = run.lastRowid;
        e.start = shownTime(run.firstTime);
        e.end = shownTime(run.lastTime);
        // If either time fails to parse, milliseconds stays empty, and whenever minMilliseconds is
        // above zero such a run is left out.
        const std::optional<qint64> start = wallMilliseconds(e.start);
        const std::optional<qint64> end = wallMilliseconds(e.end);
        if (start && end)
            e.milliseconds = *end - *start;
        if (limits.minMilliseconds > 0 && (!e.milliseconds || *e.milliseconds < limits.minMilliseconds))
            return;
        e.extreme = run.extreme;
        e.extremeText = QString::fromUtf8(run.extremeText);
        e.records = run.records;
        found.push_back(std::move(e));
    };
    // Whether a record lies strictly between two rowids.
    const auto recordBetween = [&](qint64 after, qint64 before, int& rc) {
        // The statement is reset both before and after, so it holds no read position between
        // seeks. rc is handed back so the caller can tell an error from an answer.
        sqlite3_stmt* s = between.get();
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, after);
        sqlite3_bind_int64(s, 2, before);
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_ROW;
    };

    double done = 0;
    sqlite3_stmt* s = candidates.get();
    for (const Range& range : ranges) {
        // The statement is reset before rebinding, because its parameters cannot be changed while
        // it is mid-step.
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, range.first);
        sqlite3_bind_int64(s, 2, range.last);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++candidateCount;
            const qint64 rowid = sqlite3_column_int64(s, 0);
            // Records within the limits never come back as candidates, so a jump in rowid means
            // either deleted rowids or a record that ends the run. With the run ending at 100 and
            // the next candidate at 103, the run closes if 101 or 102 exists, and goes on if both
            // are gone.
            if (run.open && rowid != run.lastRowid + 1) {
                int seek = SQLITE_OK;
                const bool gap = recordBetween(run.lastRowid, rowid, seek);
                if (seek != SQLITE_ROW && seek != SQLITE_DONE) {
                    // The candidate statement is reset before failed closes the connection.
                    sqlite3_reset(s);
                    return failed(seek);
                }
                if (gap)
                    close();
            }
            double number = 0;
            bool hasValue = true;
            // A NULL cell or empty text is no value. Any other text, and a blob, is read as the
            // number it begins with.
            switch (sqlite3_column_type(s, 2)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                number = sqlite3_column_double(s, 2);
                break;
            case SQLITE_NULL:
                hasValue = false;
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                const int bytes = sqlite3_column_bytes(s, 2);
                hasValue = text && bytes > 0;
                if (hasValue)
                    number = leadingNumber(std::string_view(text, size_t(bytes)));
            }
            }
            std::optional<Excursion::Side> side;
            // Above is tested first, so a value beyond both limits at once counts as Above.
            if (hasValue && limits.above && number > *limits.above)
                side = Excursion::Above;
            else if (hasValue && limits.below && number < *limits.below)
                side = Excursion::Below;
            // The time is parsed only for a record already beyond a limit. A record whose time
            // cannot be parsed, or lies outside [from, to], then ends the run like any in-limit
            // record.
            if (side && timeRange) {
                const std::optional<qint64> at = wallMilliseconds(shownTime(columnBytes(s, 1)));
                if (!at || (limits.from && *at < *limits.from) || (limits.to && *at > *limits.to))
                    side.reset();
            }
            if (!side) {
                close();
                continue;
            }
            // This compares with the current run's extreme and matters only when the record
            // extends that run. A new run sets its extreme from the record itself.
            const bool further = *side == Excursion::Above ? number > run.extreme : number < run.extreme;
            if (run.open && run.side == *side) {
                run.lastRowid = rowid;
                run.lastTime = columnBytes(s, 1);
                ++run.records;
                // The test is strict, so among equal values the first one stays the extreme.
                if (further) {
                    run.extreme = number;
                    run.extremeText = columnBytes(s, 2);
                }
                continue;
            }
            // A record on the other side ends the current run before a new one opens on this
            // record.
            close();
            run.open = true;
            run.side = *side;
            run.firstRowid = run.lastRowid = rowid;
            run.firstTime = run.lastTime = columnBytes(s, 1);
            run.extreme = number;
            run.extremeText = columnBytes(s, 2);
            run.records = 1;
        }
        // The statement is reset after each range, so its read lock is released before the next
        // range starts.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return failed(rc);
        // Cancellation is checked after each range, on top of the interrupt that cancel sends.
        if (stopRequested)
            return finish(Cancelled);
        done += range.weight;
        if (progress && total > 0)
            progress(done / total);
    }
    // A run still open at the end of the last range is recorded here.
    close();
    return finish(Found);
}

// The field order here must match excursionCsvLine.
QString excursionCsvHeader()
{
    return QStringLiteral("side,start,end,seconds,extreme,records");
}

QString excursionCsvLine(const Excursion& e)
{
    // A text cell as the extreme (or a time column holding any text) may
    // hold a separator, a quote or a line break.
    const auto field = [](QString text) {
        // A field holding a comma, a quote or a line break is quoted and its quotes doubled: a"b
        // becomes "a""b".
        if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
            text = u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return text;
    };
    return QStringList{QString::fromLatin1(Excursion::sideName(e.side)), field(e.start), field(e.end),
                       e.secondsText(), field(e.extremeText), QString::number(e.records)}
        .join(u',');
}
