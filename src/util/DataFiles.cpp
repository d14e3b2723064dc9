/*
 * Finds shipped data files by trying the working directory first, then the executable's folder,
 * then ../share/vantrel counted from that folder, and returns the first path that exists. The
 * one-argument form takes the executable's folder from QCoreApplication. isInstalledProgramFolder
 * checks Language/Language.xml in those same two folders.
 */
#include "util/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString findDataFile(const QString& relativePath)
{
    // With no application object, applicationDirPath has no answer. The empty folder then limits
    // the search to the working directory.
    const QString applicationDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return findDataFile(relativePath, applicationDir);
}

QString findDataFile(const QString& relativePath, const QString& applicationDir)
{
    if (relativePath.isEmpty())
        return QString();
    if (QFileInfo::exists(relativePath))
        return relativePath;
    if (applicationDir.isEmpty())
        return QString();

    const QDir dir(applicationDir);
    const QString candidates[] = {
        dir.filePath(relativePath),
        dir.filePath(QStringLiteral("../share/vantrel/") + relativePath),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

bool isInstalledProgramFolder(const QString& applicationDir)
{
    if (applicationDir.isEmpty())
        return false;
    const QDir dir(applicationDir);
    const QString index = QStringLiteral("Language/Language.xml");
    // A folder that has the index beside it counts as not installed, even when ../share/vantrel
    // has one too.
    return !QFileInfo::exists(dir.filePath(index))
        && QFileInfo::exists(dir.filePath(QStringLiteral("../share/vantrel/") + index));
}
