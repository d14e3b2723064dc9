#include "alarms/PassConnection.h"

#include "store/CDataOperator.h"
#include "store/CppSQLite3.h"

PassSource PassSource::of(const CDataOperator& store)
{
    PassSource source;
    source.path = store.filePath;
    source.table = store.tableName;
    source.sideTable = store.sideTableName;
    source.rowid = store.rowidAlias();
    source.millisecondTimes = store.numericTime;
    source.expectedRecords = store.recordCount > 0 ? qint64(store.recordCount) : 0;
    return source;
}

PassConnection::~PassConnection()
{
    close();
}

Result PassConnection::open(const QString& filePath)
{
    close();
    path = filePath;
    sqlite3* opened = nullptr;
    // One thread uses the connection at a time (cancel only interrupts,
    // which SQLite allows from any thread), so it needs none of SQLite's
    // per-call locking: taking and dropping its mutex on every column read
    // was a third of a pass.
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString cause = opened ? QString::fromUtf8(sqlite3_errmsg(opened)) : QStringLiteral("out of memory");
        sqlite3_close(opened);
        const QString plain = describeSqliteCode(rc);
        return Result::failure(ResultCode::CannotRead, path, plain.isEmpty() ? cause : plain);
    }
    sqlite3_busy_timeout(opened, defaultBusyTimeoutMs());
    const std::lock_guard<std::mutex> lock(handleMutex);
    db = opened;
    if (stopRequested)
        sqlite3_interrupt(db);
    return Result::success();
}

void PassConnection::close()
{
    const std::lock_guard<std::mutex> lock(handleMutex);
    // close_v2: a statement still alive (one of the pass's readers going
    // out of scope after this) would make sqlite3_close refuse and the
    // connection would stay open for the rest of the process.
    if (db)
        sqlite3_close_v2(db);
    db = nullptr;
}

void PassConnection::cancel()
{
    stopRequested = true;
    const std::lock_guard<std::mutex> lock(handleMutex);
    if (db)
        sqlite3_interrupt(db);
}

Result PassConnection::failure(int rc) const
{
    if (stopRequested || rc == SQLITE_INTERRUPT)
        return Result::cancel();
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Result::failure(ResultCode::Locked, path, describeSqliteCode(rc));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Result::failure(ResultCode::NotADatabase, path, describeSqliteCode(rc));
    default: break;
    }
    const QString cause = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return Result::failure(ResultCode::CannotRead, path, QStringLiteral("could not be read: %1").arg(cause));
}

PassStatement::PassStatement(sqlite3* db, const QString& sql)
{
    code = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}
