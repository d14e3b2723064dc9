#include "csv/RecordInserter.h"

#include "store/CppSQLite3.h"
#include "util/Log.h"

#include <QFile>

#include <algorithm>

namespace {

// Records per INSERT: past some dozens the saving per record is gone, and
// the statement (a row of parameters per record) only grows.
constexpr std::size_t maxBatchRecords = 64;

QString insertSql(const QString& table, const QStringList& columns, std::size_t records)
{
    QStringList parameters;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parameters << QStringLiteral("?");
    const QString row = u'(' + parameters.join(u',') + u')';
    QStringList rows;
    for (std::size_t r = 0; r < records; ++r)
        rows << row;
    return QStringLiteral("INSERT INTO %1(%2)VALUES%3").arg(table, columns.join(u','), rows.join(u','));
}

} // namespace

RecordInserter::~RecordInserter()
{
    close();
}

bool RecordInserter::open(const QString& path)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return remember();
    sqlite3_busy_timeout(db, defaultBusyTimeoutMs());
    // Pages of 16 KiB instead of SQLite's 4 KiB: a quarter as many pages
    // to write and to balance into the tree, which saves a seventh of an
    // import's CPU time. Any SQLite reads the file alike, and the window's
    // page reads and scans lose nothing.
    return exec(QStringLiteral("PRAGMA page_size=16384"));
}

bool RecordInserter::exec(const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK || remember();
}

bool RecordInserter::prepare(const QString& table, const QStringList& columns)
{
    columnCount = std::size_t(columns.size());
    const auto parameterLimit = std::size_t(std::max(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 1));
    batchRecords = std::clamp<std::size_t>(parameterLimit / std::max<std::size_t>(columnCount, 1), 1, maxBatchRecords);
    const auto prepareOne = [this](const QString& sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, statement, nullptr) == SQLITE_OK || remember();
    };
    if (!prepareOne(insertSql(table, columns, 1), &single))
        return false;
    if (batchRecords > 1 && !prepareOne(insertSql(table, columns, batchRecords), &batch))
        return false;
    return true;
}

bool RecordInserter::insert(const Records& records)
{
    const std::size_t total = columnCount > 0 ? records.fields.size() / columnCount : 0;
    std::size_t record = 0;
    if (batch) {
        for (; record + batchRecords <= total; record += batchRecords) {
            if (!insert(batch, records, record * columnCount, batchRecords * columnCount))
                return false;
        }
    }
    for (; record < total; ++record) {
        if (!insert(single, records, record * columnCount, columnCount))
            return false;
    }
    return true;
}

// SQLITE_STATIC: the bytes stay where they are until the statement ran.
bool RecordInserter::insert(sqlite3_stmt* statement, const Records& records, std::size_t firstField,
                            std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Records::Field& field = records.fields[firstField + i];
        const int n = int(i) + 1;
        const int rc = field.length < 0
            ? sqlite3_bind_null(statement, n)
            : sqlite3_bind_text64(statement, n, records.bytes.data() + field.offset, sqlite3_uint64(field.length),
                                  SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            return remember();
    }
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || remember();
}

bool RecordInserter::close()
{
    sqlite3_finalize(single);
    sqlite3_finalize(batch);
    single = batch = nullptr;
    const int rc = sqlite3_close(db);
    db = nullptr;
    return rc == SQLITE_OK || remember();
}

bool RecordInserter::remember()
{
    if (text.isEmpty()) {
        text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    }
    vlog::debugOutput(text);
    return false;
}
