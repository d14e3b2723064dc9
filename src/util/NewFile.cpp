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

bool NewFile::fail(int number, const QString& what)
{
    errorNo = number;
    errorText = what + QStringLiteral(": ") + systemErrorText(number);
    return false;
}

void NewFile::release()
{
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
}

bool NewFile::create(const QString& finalPath)
{
    discard();
    const QFileInfo target(finalPath);
    const QString folder = target.absolutePath();
    removeStale(folder);
    // The temporary's name must still fit a file name with its suffixes.
    const QString name = target.fileName().left(160);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.%3%4")
                                      .arg(folder, name)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                      .arg(kTempSuffix);
        const QByteArray path = systemName(candidate);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno, folder);
        }
        // A cleaner in another process may have taken the name's lock in the
        // moment between open and flock and removed the file; then the name
        // no longer leads to this file and another one is made.
        if (::flock(fd, LOCK_EX) != 0 || !sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        temp = candidate;
        lockFd = fd;
        errorNo = 0;
        errorText.clear();
        return true;
    }
    return fail(EEXIST, folder);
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
    temp.clear();
    release();
    return true;
}

void NewFile::discard()
{
    if (!temp.isEmpty())
        removeWithCompanions(systemName(temp));
    temp.clear();
    release();
}

void NewFile::removeStale(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QStringList{QStringLiteral(".*") + kTempSuffix + u'*'},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = systemName(folder + u'/' + name);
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
