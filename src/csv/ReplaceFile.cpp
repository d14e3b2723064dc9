#include "csv/ReplaceFile.h"

#include "util/CCodeConverter.h"
#include "util/NewFile.h"
#include "util/PathUtil.h"

#include <QFile>
#include <QFileInfo>

CsvResult cannotWriteFile(const QString& detail)
{
    return CsvResult::failure(QStringLiteral("ExportDlg"), 3, detail);
}

std::string systemPath(const QString& path)
{
    CCodeConverter converter;
    return converter.wideToAnsi(reinterpret_cast<const char16_t*>(path.utf16()));
}

CsvResult writeReplacing(const QString& path, const QString& sourceFile,
                         const std::function<CsvResult(const QString& temporaryPath)>& write)
{
    // By device and inode, not by name: a symbolic link, a hard link or
    // another spelling of the path must not turn the database into CSV.
    if (isSameFile(path, sourceFile))
        return cannotWriteFile(path + QStringLiteral(": is the data-record file being exported; choose another name"));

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

    NewFile temp;
    if (!temp.create(path))
        return cannotWriteFile(path + QStringLiteral(": ") + systemErrorText(temp.errorNumber()));
    CsvResult result = write(temp.tempPath());
    if (result.ok) {
        if (replacing)
            QFile::setPermissions(temp.tempPath(), target.permissions());
        if (!temp.commit(path, true))
            result = cannotWriteFile(path + QStringLiteral(": cannot replace the file: ")
                                     + systemErrorText(temp.errorNumber()));
    }
    return result;
}
