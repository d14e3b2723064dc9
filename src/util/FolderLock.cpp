/*
 * Holds an exclusive, non-blocking flock on the folder's ".lock" through a descriptor kept open
 * for the object's life. Closing it in release drops the lock. isHeld probes through a separate
 * descriptor with a shared lock, which fails while any exclusive holder exists.
 */
#include "util/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray lockFile(const QString& folder)
{
    return QFile::encodeName(QDir(folder).filePath(QStringLiteral(".lock")));
}

} // namespace

FolderLock::~FolderLock()
{
    release();
}

bool FolderLock::lock(const QString& folder)
{
    // Any earlier lock goes first, so one object locks at most one folder.
    release();
    // ".lock" is created when missing and is never removed, so hasLockFile stays true after
    // release.
    const int opened = ::open(lockFile(folder).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (opened < 0)
        return false;
    // LOCK_NB makes a held folder return false at once instead of blocking.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        ::close(opened);
        return false;
    }
    fd = opened;
    lockedFolder = folder;
    return true;
}

void FolderLock::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    lockedFolder.clear();
}

bool FolderLock::hasLockFile(const QString& folder)
{
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".lock")));
}

bool FolderLock::isHeld(const QString& folder)
{
    const int opened = ::open(lockFile(folder).constData(), O_RDONLY | O_CLOEXEC);
    // With no ".lock" file there is nothing to hold, so the answer is false.
    if (opened < 0)
        return false;
    // flock locks belong to the open file, so this test collides with a
    // lock of this very process too.
    const bool held = ::flock(opened, LOCK_SH | LOCK_NB) != 0;
    ::close(opened);
    return held;
}
