/*
 * Opens the written workbook as a zip and inflates every entry whose name starts with
 * xl/worksheets/sheet to its end. sheetIsWhole keeps only the last twelve bytes read, which must
 * be the closing worksheet tag. incompleteWorkbook stops at the first sheet that fails and names
 * it in the cause; a workbook with no sheet entry at all fails as well.
 */
#include "xlsx/WorkbookCheck.h"

#include <QFile>

#include <unzip.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char sheetPrefix[] = "xl/worksheets/sheet";
const char sheetEnd[] = "</worksheet>";
constexpr size_t sheetEndLength = sizeof sheetEnd - 1;

// Inflates the current entry to its end; false when it cannot be read, its
// checksum is wrong, or it does not end as a sheet ends.
bool sheetIsWhole(unzFile zip)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::vector<char> buffer(1 << 16);
    std::string tail;
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
        tail.append(buffer.data(), size_t(got));
        // Trimmed to the tag's length after each chunk, so memory stays bounded and a tag that
        // straddles two reads is still found.
        if (tail.size() > sheetEndLength)
            tail.erase(0, tail.size() - sheetEndLength);
    }
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
    // got is negative on a read error and 0 at the entry's end; closing after a full read reports
    // a checksum mismatch.
    return got == 0 && closed && tail == sheetEnd;
}

} // namespace

QString incompleteWorkbook(const QString& path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return QStringLiteral("the workbook written cannot be read back");
    QString problem;
    int sheets = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && problem.isEmpty(); rc = unzGoToNextFile(zip)) {
        char name[256] = {};
        // Names longer than 255 bytes are cut; the zeroed buffer and the length one short of it
        // keep them terminated.
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            problem = QStringLiteral("the workbook written cannot be read back");
            break;
        }
        if (std::strncmp(name, sheetPrefix, sizeof sheetPrefix - 1) != 0)
            continue;
        ++sheets;
        if (!sheetIsWhole(zip))
            problem = QStringLiteral("the workbook came out incomplete (%1 stops part-way; is the disk full?)")
                          .arg(QString::fromUtf8(name));
    }
    unzClose(zip);
    if (problem.isEmpty() && sheets == 0)
        problem = QStringLiteral("the workbook written holds no sheet");
    return problem;
}
