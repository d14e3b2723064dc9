/*
 * Reads an .xlsx file back into XlsxWorkbook by piping single zip entries out of the external
 * unzip program and parsing them with QXmlStreamReader. readWorkbook first needs workbook.xml and
 * styles.xml. readStyles turns the styles part into index tables, and the sheet list in
 * workbook.xml decides how many sheet parts are read. readSheet resolves each cell's s attribute
 * through those tables into a bold flag and a number format code. A missing part or an XML error
 * stops the read with ok left false and a message in error.
 */
#include "WorkbookReader.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Fails on a start failure, a 60 second timeout, a crash or any nonzero exit, which unzip also
// gives for an entry not in the archive; -p sends the entry's bytes to standard output, read only
// once the process has ended.
bool unzipEntry(const QString& path, const QString& entry, QByteArray* data)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return false;
    *data = unzip.readAllStandardOutput();
    return true;
}

// Replaces each _xHHHH_ with the UTF-16 unit of that hex value. Matches never overlap, so in
// "_x005F_x0041_" only the first escape is replaced and the rest, "x0041_", is copied unchanged,
// which is how protected text reads back as written.
QString decodeEscapes(QString text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

struct Styles {
    QMap<int, QString> formats; // numFmtId -> code
    std::vector<bool> boldFonts;
    std::vector<std::pair<int, int>> cellFormats; // (numFmtId, fontId) per xf
};

// Position is the index: the Nth font under fonts is font id N, and the Nth xf under cellXfs is
// style N. section holds the last of the three containers opened and is never reset, which keeps
// xf entries under cellStyleXfs out of cellFormats. A b child marks the latest font bold whatever
// its attributes.
Styles readStyles(const QByteArray& xml)
{
    Styles styles;
    QXmlStreamReader reader(xml);
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        if (name == u"fonts" || name == u"cellXfs" || name == u"cellStyleXfs")
            section = name.toString();
        else if (name == u"numFmt")
            styles.formats[reader.attributes().value(QLatin1String("numFmtId")).toInt()] =
                reader.attributes().value(QLatin1String("formatCode")).toString();
        else if (name == u"font" && section == u"fonts")
            styles.boldFonts.push_back(false);
        else if (name == u"b" && section == u"fonts" && !styles.boldFonts.empty())
            styles.boldFonts.back() = true;
        else if (name == u"xf" && section == u"cellXfs")
            styles.cellFormats.emplace_back(reader.attributes().value(QLatin1String("numFmtId")).toInt(),
                                            reader.attributes().value(QLatin1String("fontId")).toInt());
    }
    return styles;
}

// Appends to sheet rather than clearing it, and stores a cell only at its closing c tag once some
// row has started, so an empty c still gives a cell with an empty value. A missing or zero s, or
// one past cellXfs, leaves the cell not bold with an empty format, as does a format id with no
// numFmt entry.
bool readSheet(const QByteArray& xml, const Styles& styles, XlsxSheet* sheet, QString* error)
{
    QXmlStreamReader reader(xml);
    XlsxCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == u"pane") {
                sheet->headerFrozen = reader.attributes().value(QLatin1String("ySplit")) == u"1"
                    && reader.attributes().value(QLatin1String("state")) == u"frozen";
            } else if (name == u"row") {
                sheet->rows.emplace_back();
            } else if (name == u"c") {
                cell = XlsxCell();
                cell.ref = reader.attributes().value(QLatin1String("r")).toString();
                cell.number = reader.attributes().value(QLatin1String("t")).isEmpty();
                const int style = reader.attributes().value(QLatin1String("s")).toInt();
                if (style > 0 && size_t(style) < styles.cellFormats.size()) {
                    const auto [format, font] = styles.cellFormats[size_t(style)];
                    cell.numberFormat = styles.formats.value(format);
                    cell.bold = size_t(font) < styles.boldFonts.size() && styles.boldFonts[size_t(font)];
                }
            } else if (name == u"v" || name == u"t") {
                // readElementText reads through the closing tag; the t case takes the text of an
                // inline string.
                cell.value = decodeEscapes(reader.readElementText());
            }
        } else if (reader.isEndElement() && reader.name() == u"c" && !sheet->rows.empty()) {
            sheet->rows.back().push_back(cell);
        }
    }
    if (reader.hasError()) {
        *error = reader.errorString();
        return false;
    }
    return true;
}

} // namespace

bool unzipAvailable()
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-v")});
    // Only a normal exit is required; the exit code is not checked.
    return unzip.waitForFinished(10000) && unzip.exitStatus() == QProcess::NormalExit;
}

XlsxWorkbook readWorkbook(const QString& path)
{
    XlsxWorkbook book;
    QByteArray workbookXml, stylesXml;
    if (!unzipEntry(path, QStringLiteral("xl/workbook.xml"), &workbookXml)
        || !unzipEntry(path, QStringLiteral("xl/styles.xml"), &stylesXml)) {
        book.error = QStringLiteral("not a workbook: ") + path;
        return book;
    }
    const Styles styles = readStyles(stylesXml);
    QXmlStreamReader reader(workbookXml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"sheet") {
            XlsxSheet sheet;
            sheet.name = reader.attributes().value(QLatin1String("name")).toString();
            book.sheets.push_back(sheet);
        }
    }
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        QByteArray sheetXml;
        // Sheet i comes from sheetN.xml with N = i + 1, chosen by its position in workbook.xml. On
        // failure the sheets already parsed stay in book, and error keeps the parser's message or
        // else names the missing sheet.
        if (!unzipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), &sheetXml)
            || !readSheet(sheetXml, styles, &book.sheets[i], &book.error)) {
            if (book.error.isEmpty())
                book.error = QStringLiteral("sheet %1 missing").arg(i + 1);
            return book;
        }
    }
    book.ok = true;
    return book;
}
