#include "csv/ReplaceFile.h"

#include "util/CCodeConverter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

CsvResult cannotWriteFile(const QString& detail)
{
    return CsvResult::failure(QStringLiteral("ExportDlg"), 3, detail);
}

std::string systemPath(const QString& path)
{
    CCodeConverter converter;
    return converter.wideToAnsi(reinterpret_cast<const char16_t*>(path.utf16()));
}

CsvResult writeReplacing(const QString& path, const std::function<CsvResult(const QString& temporaryPath)>& write)
{
    const QFileInfo target(path);
    const bool replacing = target.exists();
    if (replacing) {
        if (target.isDir())
            return cannotWriteFile(path + QStringLiteral(": is a folder"));
        // Root may write any file; a file without write bits is still one
        // the user marked read-only.
        const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        if (!target.isWritable() || !(target.permissions() & writeBits))
            return cannotWriteFile(path + QStringLiteral(": the file is read-only"));
    }

    const QString folder = target.absolutePath();
    QString tempPath;
    for (int n = 0; tempPath.isEmpty() && n < 100; ++n) {
        const QString candidate = folder + u'/'
            + QStringLiteral(".%1.%2-%3.tmp").arg(target.fileName()).arg(QCoreApplication::applicationPid()).arg(n);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            tempPath = candidate;
        else if (!file.exists())
            return cannotWriteFile(path + QStringLiteral(": ") + file.errorString());
    }
    if (tempPath.isEmpty())
        return cannotWriteFile(path + QStringLiteral(": no free temporary name in ") + folder);

    CsvResult result = write(tempPath);
    if (result.ok) {
        if (replacing)
            QFile::setPermissions(tempPath, target.permissions());
        if (std::rename(systemPath(tempPath).c_str(), systemPath(path).c_str()) != 0)
            result = cannotWriteFile(path + QStringLiteral(": cannot replace the file"));
    }
    if (!result.ok)
        QFile::remove(tempPath);
    return result;
}
