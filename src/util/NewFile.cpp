#include "util/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kTempSuffix(".vantrel-tmp");
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

QByteArray systemName(const QString& path)
{
    return QFile::encodeName(path);
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

void removeWithCompanions(const QByteArray& path)
{
    ::unlink(path.constData());
    for (const char* companion : kCompanions)
        ::unlink((path + companion).constData());
}

// A name for a temporary beside `target`: ".<name>.<8 hex digits>.vantrel-tmp".
QString temporaryName(const QFileInfo& target)
{
    // The temporary's name must still fit a file name with its suffixes.
    return QStringLiteral("%1/.%2.%3%4")
        .arg(target.absolutePath(), target.fileName().left(160))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(kTempSuffix);
}

// Makes an empty temporary file (or folder) beside `target` and takes its
// flock lock: its descriptor, with *path set, or -1 with errno set.
int makeLockedTemporary(const QFileInfo& target, bool folder, QString* path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(target);
        const QByteArray name = systemName(candidate);
        int fd = -1;
        if (folder) {
            if (::mkdir(name.constData(), 0777) != 0) {
                if (errno == EEXIST)
                    continue;
                return -1;
            }
            fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        } else {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return -1;
        }
        if (fd < 0)
            continue;
        // A cleaner in another process may have taken the name's lock in the
        // moment between making it and flock and removed it; then the name
        // no longer leads to this one and another one is made.
        if (::flock(fd, LOCK_EX) != 0 || !sameFile(fd, name)) {
            ::close(fd);
            continue;
        }
        *path = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Hard-links the temporary to the final name and drops the temporary
// name: a rename that cannot replace, for file systems without
// RENAME_NOREPLACE.
int linkThenUnlink(const QByteArray& from, const QByteArray& to)
{
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}

} // namespace

QString systemErrorText(int number)
{
    if (number == ENOSPC || number == EDQUOT)
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(number));
}

NewFile::~NewFile()
{
    discard();
}

bool HeldTemporary::fail(int number, const QString& what)
{
    errorNo = number;
    errorText = what + QStringLiteral(": ") + systemErrorText(number);
    return false;
}

void HeldTemporary::release()
{
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
    temp.clear();
}

bool HeldTemporary::make(const QString& finalPath, bool folder)
{
    const QFileInfo target(finalPath);
    NewFile::removeStale(target.absolutePath());
    const int fd = makeLockedTemporary(target, folder, &temp);
    if (fd < 0) {
        const int error = errno;
        return fail(error, target.absolutePath());
    }
    lockFd = fd;
    errorNo = 0;
    errorText.clear();
    return true;
}

bool NewFile::create(const QString& finalPath)
{
    discard();
    return make(finalPath, false);
}

bool NewFile::commit(const QString& finalPath, bool replace)
{
    if (temp.isEmpty())
        return fail(ENOENT, finalPath);
    const QByteArray from = systemName(temp);
    const QByteArray to = systemName(finalPath);
    int rc;
    if (replace) {
        rc = std::rename(from.constData(), to.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP))
            rc = linkThenUnlink(from, to);
    }
    if (rc != 0)
        return fail(errno, finalPath);
    release();
    return true;
}

void NewFile::discard()
{
    if (!temp.isEmpty())
        removeWithCompanions(systemName(temp));
    release();
}

void NewFile::removeStale(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QStringList{QStringLiteral(".*") + kTempSuffix + u'*'},
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QByteArray path = systemName(folder + u'/' + name);
        if (entry.isDir() && !entry.isSymLink()) {
            if (!name.endsWith(kTempSuffix))
                continue;
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
                QDir(entry.filePath()).removeRecursively();
            ::close(fd);
            continue;
        }
        if (!name.endsWith(kTempSuffix)) {
            // A -journal, -wal or -shm whose temporary is gone: left by a
            // removal that was itself cut short.
            const qsizetype end = name.lastIndexOf(kTempSuffix) + kTempSuffix.size();
            if (!QFileInfo::exists(folder + u'/' + name.left(end)))
                ::unlink(path.constData());
            continue;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Only a living NewFile holds the lock; a run that died let it go.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
            removeWithCompanions(path);
        ::close(fd);
    }
}

// ---- NewFolder ----------------------------------------------------------------------

NewFolder::~NewFolder()
{
    discard();
}

bool NewFolder::create(const QString& finalPath)
{
    discard();
    return make(finalPath, true);
}

bool NewFolder::commit(const QString& finalPath)
{
    if (temp.isEmpty())
        return fail(ENOENT, finalPath);
    // rename() would replace an empty folder of that name; a folder there
    // is somebody's, so the commit fails instead.
    const QByteArray from = systemName(temp);
    const QByteArray to = systemName(finalPath);
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system without RENAME_NOREPLACE: look, then rename.
        struct stat there {};
        if (::lstat(to.constData(), &there) == 0) {
            errno = EEXIST;
        } else {
            rc = std::rename(from.constData(), to.constData());
        }
    }
    if (rc != 0)
        return fail(errno, finalPath);
    release();
    return true;
}

void NewFolder::discard()
{
    if (!temp.isEmpty())
        QDir(temp).removeRecursively();
    release();
}
