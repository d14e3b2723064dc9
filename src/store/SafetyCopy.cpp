/*
 * Builds the copy by opening a second SQLite connection on the new file's temporary path and
 * running the online backup from the source's main database into it. The file is committed under
 * `target` only after the copy connection has closed without error. Any SQLite failure is reported
 * as Locked when its primary code is BUSY, and as CannotWrite otherwise.
 */
#include "store/SafetyCopy.h"

#include "store/CppSQLite3.h"
#include "util/NewFile.h"

#include <QFile>

Result takeSafetyCopy(sqlite3* source, const QString& target)
{
    NewFile file;
    if (!file.create(target))
        return Result::failure(ResultCode::CannotWrite, target, file.error());
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file.tempPath()).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(copy);
        } else {
            // All pages in one step: one read transaction on the source, so
            // the copy is one state of the file even with a writer at work.
            sqlite3_busy_timeout(copy, defaultBusyTimeoutMs());
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            // When the step reaches SQLITE_DONE, the result of finish decides, so an error that
            // only finishing reports still counts. Any other step code, such as BUSY, is kept in
            // place of finish's.
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    const QString why = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
    // Close runs on every path, including when opening failed. A failed close turns an otherwise
    // good copy into a failure, so the file is not committed.
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
        const QString plain = describeSqliteCode(rc);
        // Masking with 0xFF strips the extended code, so SQLITE_BUSY_SNAPSHOT, for example, also
        // reports Locked.
        return Result::failure((rc & 0xFF) == SQLITE_BUSY ? ResultCode::Locked : ResultCode::CannotWrite, target,
                               plain.isEmpty() ? why : plain);
    }
    if (!file.commit(target, true))
        return Result::failure(ResultCode::CannotWrite, target, file.error());
    return Result::success();
}
