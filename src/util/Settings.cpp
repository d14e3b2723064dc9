/*
 * Reads and writes the program's keys in the settings file, each call opening a fresh ProfileFile
 * on the path installedPath holds, so nothing is kept between calls. setFilePath changes that path
 * for every later read and write; until then ./RoruDize.ini is used. Reads pass a default for each
 * key, and writes return whether ProfileFile took the value.
 */
#include "util/Settings.h"

#include "util/ProfileFile.h"

namespace settings {
namespace {

const QString appSection = QStringLiteral("VantrelTool");
const QString languageKey = QStringLiteral("LANGUAGEID");
const QString rowsSection = QStringLiteral("MaxRowSinglePage");
const QString rowsKey = QStringLiteral("MAXROW");
const QString lineSetSection = QStringLiteral("LineSet");
const QString csvExportSection = QStringLiteral("CsvExport");
const QString encodingKey = QStringLiteral("ENCODING");

QString& installedPath()
{
    // A function-local static, so the path is set on first use rather than depending on the order
    // in which statics of other files are initialised.
    static QString path = QStringLiteral("./RoruDize.ini");
    return path;
}

ProfileFile file()
{
    return ProfileFile(filePath());
}

} // namespace

QString filePath()
{
    return installedPath();
}

void setFilePath(const QString& path)
{
    installedPath() = path;
}

int languageIndex()
{
    return file().getInt(appSection, languageKey, -1);
}

bool writeLanguageIndex(int index)
{
    return file().writeString(appSection, languageKey, QString::number(index));
}

int rowsPerPage()
{
    const int rows = file().getInt(rowsSection, rowsKey, DefaultRowsPerPage);
    // With the defaults 1000 and 100000, a MAXROW of 0 or 200000 gives 1000, while 500 stays 500.
    return rows >= 1 && rows <= RowsPerPageLimit ? rows : DefaultRowsPerPage;
}

bool writeRowsPerPage(int rows)
{
    return file().writeString(rowsSection, rowsKey, QString::number(rows));
}

bool cellsEditable()
{
    // The default -1 makes a missing key read-only; only exactly 0 enables editing, so READONLY=2
    // also stays read-only.
    return file().getInt(QStringLiteral("EditCellMode"), QStringLiteral("READONLY"), -1) == 0;
}

bool writeCellsEditable(bool editable)
{
    return file().writeString(QStringLiteral("EditCellMode"), QStringLiteral("READONLY"),
                              editable ? QStringLiteral("0") : QStringLiteral("1"));
}

bool followTime()
{
    return file().getInt(QStringLiteral("FollowTime"), QStringLiteral("FOLLOW"), 0) == 1;
}

bool writeFollowTime(bool follow)
{
    return file().writeString(QStringLiteral("FollowTime"), QStringLiteral("FOLLOW"),
                              follow ? QStringLiteral("1") : QStringLiteral("0"));
}

CurveRange curveRange()
{
    // One ProfileFile serves all four reads.
    const ProfileFile settings = file();
    const QString& section = lineSetSection;
    const QString fallback = QStringLiteral("0.0");
    CurveRange range;
    range.type = settings.getInt(section, QStringLiteral("RANGETYPE"), 0);
    range.min = settings.getString(section, QStringLiteral("RANGEMIN"), fallback, 260);
    range.max = settings.getString(section, QStringLiteral("RANGEMAX"), fallback, 260);
    range.unit = settings.getString(section, QStringLiteral("RANGEUNIT"), fallback, 260);
    return range;
}

bool writeCurveRange(const CurveRange& range)
{
    ProfileFile settings = file();
    // Each write sits left of the &&, so every key is written even after an earlier write failed,
    // and the result is false when any of the four failed.
    bool written = settings.writeString(lineSetSection, QStringLiteral("RANGEMIN"), range.min);
    written = settings.writeString(lineSetSection, QStringLiteral("RANGEMAX"), range.max) && written;
    written = settings.writeString(lineSetSection, QStringLiteral("RANGEUNIT"), range.unit) && written;
    return settings.writeString(lineSetSection, QStringLiteral("RANGETYPE"), QString::number(range.type))
           && written;
}

QString csvEncoding()
{
    // An empty default lets the caller tell that no encoding was ever chosen.
    return file().getString(csvExportSection, encodingKey, QString());
}

bool writeCsvEncoding(const QString& name)
{
    return file().writeString(csvExportSection, encodingKey, name);
}

} // namespace settings
