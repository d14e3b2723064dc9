#include "util/Settings.h"

#include "util/ProfileFile.h"

namespace settings {
namespace {

const QString appSection = QStringLiteral("VantrelTool");
const QString languageKey = QStringLiteral("LANGUAGEID");
const QString rowsSection = QStringLiteral("MaxRowSinglePage");
const QString rowsKey = QStringLiteral("MAXROW");
const QString csvExportSection = QStringLiteral("CsvExport");
const QString encodingKey = QStringLiteral("ENCODING");

QString& installedPath()
{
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
    return rows >= 1 && rows <= RowsPerPageLimit ? rows : DefaultRowsPerPage;
}

bool writeRowsPerPage(int rows)
{
    return file().writeString(rowsSection, rowsKey, QString::number(rows));
}

bool cellsEditable()
{
    return file().getInt(QStringLiteral("EditCellMode"), QStringLiteral("READONLY"), -1) == 0;
}

CurveRange curveRange()
{
    const ProfileFile settings = file();
    const QString section = QStringLiteral("LineSet");
    const QString fallback = QStringLiteral("0.0");
    CurveRange range;
    range.type = settings.getInt(section, QStringLiteral("RANGETYPE"), 0);
    range.min = settings.getString(section, QStringLiteral("RANGEMIN"), fallback, 260);
    range.max = settings.getString(section, QStringLiteral("RANGEMAX"), fallback, 260);
    range.unit = settings.getString(section, QStringLiteral("RANGEUNIT"), fallback, 260);
    return range;
}

QString csvEncoding()
{
    return file().getString(csvExportSection, encodingKey, QString());
}

bool writeCsvEncoding(const QString& name)
{
    return file().writeString(csvExportSection, encodingKey, name);
}

} // namespace settings
