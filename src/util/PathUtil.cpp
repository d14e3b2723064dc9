/*
 * Path checks over Qt and POSIX stat: whether a path exists, the text after its last dot, and
 * whether two paths reach one file.
 */
#include "util/PathUtil.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool pathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

QString getFileExtension(QString path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot == path.size() - 1)
        return QString();
    return path.mid(dot + 1);
}

bool isSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first {};
    struct stat second {};
    // Both stat calls must succeed before the device and inode pairs are compared, so a path that
    // cannot be statted always gives false.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}
