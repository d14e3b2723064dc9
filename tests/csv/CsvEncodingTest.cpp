// CSV export in the three encodings, and the UTF-8 to GB18030 stream under
// the third.
#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "csv/Utf8TranscodingBuffer.h"
#include "store/CDataOperator.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

const CsvExport::AlarmTextMap noTexts;

QByteArray gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Chinese, a character outside the BMP (four bytes in both encodings) and
// the header marker, which every encoding must keep as the byte 0x02.
QString writeFile(const TempFolder& folder)
{
    const QString path = folder.path(QStringLiteral("enc.db"));
    execSql(path, QStringLiteral(
        "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, \"温度\" TEXT, Note TEXT);"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', '1.5', '液位过高 😀');"
        "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01', '-2', 'plain');"));
    return path;
}

TEST(CsvEncoding, EachEncodingWritesTheSameTextInItsBytes)
{
    TempFolder folder;
    CDataOperator store;
    store.setRowsPerPage(1);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(writeFile(folder), kind), 0);
    const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts};

    std::ostringstream plainStream;
    ASSERT_TRUE(CsvExport::exportAll(plainStream, store, view).ok);
    const QByteArray utf8 = QByteArray::fromStdString(plainStream.str());
    ASSERT_TRUE(utf8.contains("液位过高 😀"));
    ASSERT_TRUE(utf8.startsWith("\"RecordNo\""));

    const struct {
        CsvExport::Encoding encoding;
        QByteArray expected;
    } cases[] = {
        {CsvExport::Encoding::Utf8, utf8},
        // For spreadsheets: without the import's marker.
        {CsvExport::Encoding::Utf8Bom, "\xEF\xBB\xBF" + QByteArray(utf8).replace("\x02\"", "\"")},
        {CsvExport::Encoding::Gb18030, gb18030(QString::fromUtf8(utf8))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CsvExport::encodingName(c.encoding).toStdString());
        const QString out = folder.path(CsvExport::encodingName(c.encoding) + QStringLiteral(".csv"));
        const CsvResult all = CsvExport::exportAll(out, store, view, {}, c.encoding);
        ASSERT_TRUE(all.ok) << all.detail.toStdString();
        EXPECT_EQ(readAll(out), c.expected);
        std::ostringstream stream;
        ASSERT_TRUE(CsvExport::exportAll(stream, store, view, {}, c.encoding).ok);
        EXPECT_EQ(QByteArray::fromStdString(stream.str()), c.expected) << "standard output gets the same bytes";
        std::ostringstream page;
        ASSERT_TRUE(CsvExport::exportPage(page, view, c.encoding).ok);
        EXPECT_TRUE(c.expected.startsWith(QByteArray::fromStdString(page.str()))) << "page 1 starts the file";
    }
    EXPECT_TRUE(cases[2].expected.contains("\xD2\xBA\xCE\xBB")) << "液位 in GB18030";
    EXPECT_TRUE(cases[2].expected.contains("\x02\"\r\n")) << "the import marker stays";
}

// Export in each encoding, import, export the imported file as plain
// UTF-8: the same bytes as the first export, so the same records. The
// GB18030 file is recognised as such because it is not valid UTF-8. The
// file for spreadsheets carries no marker, so it comes back as a table
// Data with the same records.
TEST(CsvEncoding, RoundTripThroughEachEncodingGivesTheSameRecords)
{
    TempFolder folder;
    CDataOperator source;
    source.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(source.openDataFile(writeFile(folder), kind), 0);
    const CsvExport::PageView sourceView{source.page, source.fileKind, CsvExport::displayColumnCount(source), noTexts};
    std::ostringstream original;
    ASSERT_TRUE(CsvExport::exportAll(original, source, sourceView).ok);

    for (CsvExport::Encoding encoding :
         {CsvExport::Encoding::Utf8, CsvExport::Encoding::Utf8Bom, CsvExport::Encoding::Gb18030}) {
        const QString name = CsvExport::encodingName(encoding);
        SCOPED_TRACE(name.toStdString());
        const QString csv = folder.path(name + QStringLiteral(".csv"));
        ASSERT_TRUE(CsvExport::exportAll(csv, source, sourceView, {}, encoding).ok);
        const QString db = folder.path(name + QStringLiteral(".db"));
        const CsvResult imported = CsvImport::importCsv(csv, db);
        ASSERT_TRUE(imported.ok) << imported.detail.toStdString();

        CDataOperator back;
        back.setRowsPerPage(1000);
        ASSERT_EQ(back.openDataFile(db, kind), 0);
        // The CSV for spreadsheets has no marker; its CollectTime column
        // still makes it sample data.
        EXPECT_EQ(back.tableName, "DataGrpData");
        const CsvExport::PageView backView{back.page, back.fileKind, CsvExport::displayColumnCount(back), noTexts};
        std::ostringstream again;
        ASSERT_TRUE(CsvExport::exportAll(again, back, backView).ok);
        EXPECT_EQ(again.str(), original.str());
    }
}

// A spreadsheet runs a cell that begins with =, +, - or @ (or a tab or a
// carriage return before one) as a formula, and operation logs hold what
// operators typed. The file for spreadsheets puts a ' before such a text;
// numbers stay numbers, and the other two encodings write every text as
// it stands.
TEST(CsvEncoding, FileForSpreadsheetsKeepsFormulasFromRunning)
{
    const struct {
        const char* stored;
        const char* forSpreadsheets;
    } cells[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1+1", "'+1+1"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"-x", "'-x"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"-2", "-2"},
        {"+3.5", "+3.5"},
        {"-1.5e+20", "-1.5e+20"},
        {"-", "'-"},
        {"a=b", "a=b"},
        {"", ""},
    };
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("log.db"));
    execSql(path, QStringLiteral("CREATE TABLE NewUserOperationLogs(LogNo INTEGER PRIMARY KEY, OperateTime TEXT,"
                                 " \"=Name\" TEXT, Detail TEXT)"));
    for (size_t i = 0; i < std::size(cells); ++i)
        execSql(path, QStringLiteral("INSERT INTO NewUserOperationLogs VALUES(%1, '2026-01-01 08:00:00', 'x', %2)")
                          .arg(i + 1)
                          .arg(quoteLiteral(QString::fromUtf8(cells[i].stored))));
    CDataOperator store;
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), 0);
    const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts};

    QByteArray expected = "\xEF\xBB\xBF\"LogNo\",\"OperateTime\",\"'=Name\",\"Detail\"\r\n";
    QByteArray plain = "\"LogNo\",\"OperateTime\",\"=Name\",\"Detail\"\r\n";
    for (size_t i = 0; i < std::size(cells); ++i) {
        const QByteArray start = QByteArray::number(qulonglong(i + 1)) + "\",\"2026-01-01 08:00:00\",\"x\",\"";
        expected += '"' + start + QByteArray(cells[i].forSpreadsheets).replace("\"", "\"\"") + "\"\r\n";
        plain += '"' + start + QByteArray(cells[i].stored).replace("\"", "\"\"") + "\"\r\n";
    }
    std::ostringstream spreadsheet;
    ASSERT_TRUE(CsvExport::exportPage(spreadsheet, view, CsvExport::Encoding::Utf8Bom).ok);
    EXPECT_EQ(QByteArray::fromStdString(spreadsheet.str()), expected);
    std::ostringstream utf8;
    ASSERT_TRUE(CsvExport::exportPage(utf8, view, CsvExport::Encoding::Utf8).ok);
    EXPECT_EQ(QByteArray::fromStdString(utf8.str()), plain);
    std::ostringstream gb;
    ASSERT_TRUE(CsvExport::exportAll(gb, store, view, {}, CsvExport::Encoding::Gb18030).ok);
    EXPECT_EQ(QByteArray::fromStdString(gb.str()), plain) << "ASCII is the same in GB18030";
}

TEST(CsvEncoding, NamesOfTheCommandLine)
{
    CsvExport::Encoding encoding = CsvExport::Encoding::Utf8;
    EXPECT_TRUE(CsvExport::encodingFromName(QStringLiteral("GB18030"), &encoding));
    EXPECT_EQ(encoding, CsvExport::Encoding::Gb18030);
    EXPECT_TRUE(CsvExport::encodingFromName(QStringLiteral("utf-8-bom"), &encoding));
    EXPECT_EQ(encoding, CsvExport::Encoding::Utf8Bom);
    EXPECT_FALSE(CsvExport::encodingFromName(QStringLiteral("latin1"), &encoding));
    EXPECT_EQ(encoding, CsvExport::Encoding::Utf8Bom) << "untouched on a wrong name";
}

// The writer hands the stream whole fields, so a character's bytes may
// arrive in any split; every split gives the bytes of one conversion.
TEST(Utf8TranscodingBuffer, SplitSequencesAndBadInput)
{
    const QByteArray text = QStringLiteral("a温😀b度\"x\"中文").toUtf8();
    const QByteArray expected = gb18030(QString::fromUtf8(text));
    for (qsizetype chunk : {1, 2, 3, 5, 1000}) {
        SCOPED_TRACE(chunk);
        std::ostringstream out;
        Utf8TranscodingBuffer buffer(out, "GB18030");
        ASSERT_TRUE(buffer.isOpen());
        for (qsizetype at = 0; at < text.size(); at += chunk)
            buffer.sputn(text.constData() + at, std::min(chunk, text.size() - at));
        EXPECT_TRUE(buffer.finish()) << buffer.errorText();
        EXPECT_EQ(QByteArray::fromStdString(out.str()), expected);
    }

    const struct {
        const char* name;
        QByteArray bytes;
    } bad[] = {
        {"cut at the end", QByteArray("ok\xE4\xB8")},
        {"invalid byte", QByteArray("a\xFF" "b")},
        {"continuation without lead", QByteArray("a\x80" "b")},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        Utf8TranscodingBuffer buffer(out, "GB18030");
        buffer.sputn(c.bytes.constData(), c.bytes.size());
        EXPECT_FALSE(buffer.finish());
        EXPECT_FALSE(buffer.errorText().empty());
    }

    std::ostringstream out;
    Utf8TranscodingBuffer unknown(out, "NO-SUCH-CHARSET");
    EXPECT_FALSE(unknown.isOpen());
    EXPECT_FALSE(unknown.finish());
}

} // namespace
