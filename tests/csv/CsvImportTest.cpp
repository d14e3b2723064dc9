#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "store/CDataOperator.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Matches every file whose name contains .db, hidden ones included. A test can then prove that a
// failed or cancelled import left neither the database nor any companion file in the folder.
QStringList dataFiles(const TempFolder& folder)
{
    return QDir(folder.root()).entryList(QStringList{QStringLiteral("*.db*")}, QDir::Files | QDir::Hidden);
}

QStringList columnNames(const QString& db, const QString& table)
{
    QStringList names;
    for (const QString& row : queryRows(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
        names << row;
    return names;
}

// Rows are collected across all pages keyed by keyedCells, so two files compare equal however
// their pages split the rows. Open and read failures are non-fatal EXPECTs. The column list is
// taken from the page left after the last read.
std::map<int, QStringList> allRows(const QString& path, QStringList* columns)
{
    CDataOperator store;
    // Three rows per page against the two used for the export means the five sample rows are read
    // as 3+2 here but were exported as 2+2+1. Page boundaries therefore cannot hide a lost or
    // doubled row.
    store.setRowsPerPage(3);
    DataFileKind kind = UnknownFile;
    EXPECT_EQ(store.openDataFile(path, kind), 0);
    std::map<int, QStringList> rows;
    for (int p = 1; p <= store.pageCount(); ++p) {
        EXPECT_EQ(store.readPage(p), 0);
        // emplace keeps the first row for a key, so a duplicated key shows up as a size mismatch
        // against the expected five.
        for (const auto& [key, cells] : keyedCells(store.page))
            rows.emplace(key, cells);
    }
    *columns = store.page.columns;
    return rows;
}

// Export a sample file with Chinese names and texts, import the CSV, and
// every cell and name must come back.
TEST(CsvImport, RoundTripOfASampleFile)
{
    TempFolder folder;
    const QString source = folder.path(QStringLiteral("source.db"));
    // The names cover a comma with a degree sign, SQL-doubled quotes and Chinese text. The rows
    // cover a quote and comma inside a text, NULL, a line break built with char(10), an empty
    // text, a negative number and 1e20. CSV quoting has to carry each of these through both ways.
    execSql(source, QStringLiteral(
        "CREATE TABLE DataGrpData(\"序号\" INTEGER PRIMARY KEY, CollectTime TEXT, \"温度,°C\" REAL, \"说明 \"\"备注\"\"\" TEXT);"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', 21.5, '正常');"
        "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01', -3, '引号\"和,逗号');"
        "INSERT INTO DataGrpData VALUES(3, '2026-01-01 08:00:02', NULL, '换行' || char(10) || '中间');"
        "INSERT INTO DataGrpData VALUES(4, '2026-01-01 08:00:03', 0.125, '');"
        "INSERT INTO DataGrpData VALUES(5, '2026-01-01 08:00:04', 1e20, 'x');"));
    CDataOperator store;
    // Two rows per page splits the five rows over three pages, so the export has to cover more
    // than the page currently loaded.
    store.setRowsPerPage(2);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(source, kind), 0);
    const QString csv = folder.path(QStringLiteral("export.csv"));
    // An empty AlarmTextMap, so every cell is exported as it is stored.
    const CsvExport::AlarmTextMap noTexts;
    ASSERT_TRUE(CsvExport::exportAll(csv, store,
                                     {store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts}).ok);

    // No output path is given, so importCsv chooses the name itself; the next check requires it to
    // sit in the CSV's own folder.
    const CsvResult result = CsvImport::importCsv(csv);
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(QFileInfo(result.newPath).absolutePath(), QFileInfo(csv).absolutePath());
    // The doubled quotes in the source identifier are SQL escaping, so the stored name holds
    // single quotes. That unescaped name must survive CSV quoting and come back unchanged.
    EXPECT_EQ(columnNames(result.newPath, QStringLiteral("DataGrpData")),
              (QStringList{QStringLiteral("序号"), QStringLiteral("CollectTime"), QStringLiteral("温度,°C"),
                           QStringLiteral("说明 \"备注\"")}));

    QStringList sourceColumns;
    QStringList importedColumns;
    const auto expected = allRows(source, &sourceColumns);
    const auto imported = allRows(result.newPath, &importedColumns);
    EXPECT_EQ(importedColumns, sourceColumns);
    EXPECT_EQ(imported, expected);
    EXPECT_EQ(imported.size(), 5u);
}

// One import case. It holds the raw bytes written as the CSV and whether import must succeed. It
// then holds either the expected table, names and rows, or a substring of the failure detail.
// Expected rows show NULL as <null>.
struct BadInputCase {
    const char* name;
    QByteArray csv;
    bool ok;
    QString table;            // when ok
    QStringList columns;      // when ok
    std::vector<QString> rows; // when ok, cells joined by '|'
    QString detailContains;   // when failed
    // Auto lets importCsv guess the encoding; only cases that spell out another value override the
    // guess.
    CsvImport::Encoding encoding = CsvImport::Encoding::Auto;
};

class CsvImportInput : public ::testing::TestWithParam<BadInputCase> {};

// Every case either gives the table it should or fails with "ExportDlg" 23
// and leaves no data-record file behind.
TEST_P(CsvImportInput, GivesTheTableOrFailsCleanly)
{
    const BadInputCase& c = GetParam();
    TempFolder folder;
    const QString csv = folder.path(QStringLiteral("in.csv"));
    writeAll(csv, c.csv);
    // An empty output path and an empty progress callback, so the file is named beside the CSV and
    // nothing can cancel; only the encoding varies per case.
    const CsvResult result = CsvImport::importCsv(csv, QString(), {}, c.encoding);
    if (!c.ok) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.module, QStringLiteral("ExportDlg"));
        EXPECT_EQ(result.key, 23);
        EXPECT_TRUE(result.detail.contains(c.detailContains)) << result.detail.toStdString();
        // The whole folder is checked, so a failure must also remove any database it had started
        // to write, not merely report an error.
        EXPECT_TRUE(dataFiles(folder).isEmpty()) << dataFiles(folder).join(u' ').toStdString();
        return;
    }
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(columnNames(result.newPath, c.table), c.columns);
    // ORDER BY rowid requires rows to be stored in file order. This matters for cases that batch
    // many records per statement or parse ahead on another thread.
    EXPECT_EQ(queryRows(result.newPath, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(c.table)), c.rows);
}

// A header of 3000 names, c0 to c2999, and one record filling only c0. 3000 is above SQLite's
// default limit of 2000 columns, so the import must refuse with "too many columns".
QByteArray threeThousandColumns()
{
    QByteArray header;
    for (int i = 0; i < 3000; ++i)
        header += (i ? "," : "") + QByteArray("c") + QByteArray::number(i);
    return header + "\n1\n";
}

// 1 << 20 = 1048576 characters of x; toLatin1 gives one byte per character, so the CSV holds
// exactly that many bytes in one field.
const QString bigField(1 << 20, u'x');

// Record numbers in the expected details count the header as record 1. In LongRecordFails the
// header is 1, "1,2" is 2 and "3,4,5" is 3. With 9000 copies of "1,2" the bad line is 1 + 9000 + 1
// = 9002. A trailing empty header name is kept as a column named "", and a leading byte-order mark
// is stripped from the first name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvImportInput,
    ::testing::Values(
        BadInputCase{"EmptyFile", "", false, {}, {}, {}, QStringLiteral("no header")},
        BadInputCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", false, {}, {}, {}, QStringLiteral("no header")},
        BadInputCase{"ByteOrderMarkNotInTheFirstName", "\xEF\xBB\xBFid,v\n1,2\n", true, QStringLiteral("Data"),
                     {"id", "v"}, {"1|2"}, {}},
        BadInputCase{"TrailingEmptyHeaderFieldIsNoMarker", "ID,Name,\n1,x,y\n", true, QStringLiteral("Data"),
                     {"ID", "Name", ""}, {"1|x|y"}, {}},
        BadInputCase{"MarkerGivesDataGrpData", "\"k\",\"v\x02\"\r\n\"1\",\"2\"\r\n", true,
                     QStringLiteral("DataGrpData"), {"k", "v"}, {"1|2"}, {}},
        // A sample file's CSV that went through a spreadsheet: the marker
        // written back as text, or gone; its time column still says what
        // it holds. A file without either stays an operation log's table.
        BadInputCase{"MarkerAsASpreadsheetWritesIt", "RecordNo,CollectTime,Value4_x0002_\n1,t,2\n", true,
                     QStringLiteral("DataGrpData"), {"RecordNo", "CollectTime", "Value4"}, {"1|t|2"}, {}},
        BadInputCase{"CollectTimeWithoutMarker", "RecordNo,CollectTime,Value1\n1,2026-01-01 08:00:00,2\n", true,
                     QStringLiteral("DataGrpData"), {"RecordNo", "CollectTime", "Value1"},
                     {"1|2026-01-01 08:00:00|2"}, {}},
        BadInputCase{"CollectTimeAnywhereAnyCase", "Value1,collecttime\n2,t\n", true, QStringLiteral("DataGrpData"),
                     {"Value1", "collecttime"}, {"2|t"}, {}},
        BadInputCase{"NoMarkerNoCollectTime", "LogNo,OperateTime,Detail\n1,t,x\n", true, QStringLiteral("Data"),
                     {"LogNo", "OperateTime", "Detail"}, {"1|t|x"}, {}},
        BadInputCase{"NamesWithQuotesCommasLineBreaksAndChinese",
                     "\"it's\",\"a\"\"b\",\"x,y\",\"l1\nl2\",温度\n1,2,3,4,5\n", true, QStringLiteral("Data"),
                     {"it's", "a\"b", "x,y", "l1\nl2", "温度"}, {"1|2|3|4|5"}, {}},
        BadInputCase{"ShortRecordsGetNull", "a,b,c\n1,2,3\n4\n5,6\n", true, QStringLiteral("Data"), {"a", "b", "c"},
                     {"1|2|3", "4|<null>|<null>", "5|6|<null>"}, {}},
        // Many records go in per statement: NULLs, texts and order hold there too.
        BadInputCase{"ShortRecordsAmongManyGetNull", "a,b,c\n" + QByteArray("1,\"x\"\"y\",3\n4\n5,中\n").repeated(70),
                     true, QStringLiteral("Data"), {"a", "b", "c"},
                     [] {
                         // The 70 repeats of the three-line block expect the doubled quote read as
                         // one quote and NULL in every missing column, in file order.
                         std::vector<QString> rows;
                         for (int i = 0; i < 70; ++i)
                             rows.insert(rows.end(), {QStringLiteral("1|x\"y|3"), QStringLiteral("4|<null>|<null>"),
                                                      QStringLiteral("5|中|<null>")});
                         return rows;
                     }(),
                     {}},
        BadInputCase{"LongRecordFails", "a,b\n1,2\n3,4,5\n", false, {}, {}, {}, QStringLiteral("record 3 has 3 fields")},
        // Parsed on a thread of its own some thousand records ahead of the
        // inserts: a failure far into the file still fails the import.
        BadInputCase{"LongRecordFailsFarIntoTheFile", "a,b\n" + QByteArray("1,2\n").repeated(9000) + "3,4,5\n1,2\n",
                     false, {}, {}, {}, QStringLiteral("record 9002 has 3 fields")},
        BadInputCase{"CarriageReturns", "a,b\r1,2\r3,4\r", true, QStringLiteral("Data"), {"a", "b"}, {"1|2", "3|4"}, {}},
        BadInputCase{"CrLf", "a,b\r\n1,2\r\n3,4", true, QStringLiteral("Data"), {"a", "b"}, {"1|2", "3|4"}, {}},
        // Everything after a NUL byte was dropped without a word.
        BadInputCase{"NulInAField", QByteArray("a,b\n1,x\0y\n", 10), false, {}, {}, {},
                     QStringLiteral("record 2: field 2 holds a NUL byte")},
        BadInputCase{"NulInTheHeader", QByteArray("Rec\0ordNo,b\n1,2\n", 16), false, {}, {}, {},
                     QStringLiteral("record 1: field 1 holds a NUL byte")},
        BadInputCase{"VeryLongField", "a,b\n1," + bigField.toLatin1() + "\n", true, QStringLiteral("Data"),
                     {"a", "b"}, {"1|" + bigField}, {}},
        BadInputCase{"DuplicateNamesFail", "a,a\n1,2\n", false, {}, {}, {}, QStringLiteral("duplicate")},
        BadInputCase{"MoreColumnsThanSQLiteAllows", threeThousandColumns(), false, {}, {}, {},
                     QStringLiteral("too many columns")}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Files that used to give a new data-record file and success although the
// import had not read what the file says.
INSTANTIATE_TEST_SUITE_P(
    FalseSuccesses, CsvImportInput,
    ::testing::Values(
        // A quote never closed took every later line into one field.
        BadInputCase{"QuoteNeverClosed", "a,b\n1,\"open\n2,3\n4,5\n", false, {}, {}, {},
                     QStringLiteral("record 2: a quote opens a field and is never closed")},
        BadInputCase{"QuoteNeverClosedFarIntoTheFile", "a,b\n" + QByteArray("1,2\n").repeated(9000) + "1,\"open\n2,3\n",
                     false, {}, {}, {}, QStringLiteral("record 9002: a quote opens a field and is never closed")},
        BadInputCase{"QuoteNeverClosedInTheHeader", "\"a,b\n1,2\n", false, {}, {}, {},
                     QStringLiteral("record 1: a quote opens a field and is never closed")},
        // A table without records, which the tool then refuses to open.
        BadInputCase{"HeaderOnly", "a,b\n", false, {}, {}, {}, QStringLiteral("no record after its header")},
        BadInputCase{"HeaderAndBlankLines", "a,b\r\n\r\n\r\n", false, {}, {}, {},
                     QStringLiteral("no record after its header")},
        // Stray quotes that close are taken as they stand, as before.
        BadInputCase{"StrayQuoteInsideAField", "a,b,c\n1,x\"y,3\n", true, QStringLiteral("Data"), {"a", "b", "c"},
                     {"1|x\"y|3"}, {}},
        BadInputCase{"QuotedPartFollowedByText", "a,b\n1,\"x\"y,3\n", true, QStringLiteral("Data"), {"a", "b"},
                     {"1|x\"y,3\n"}, {}}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// What spreadsheets write: UTF-8 with or without a byte-order mark, UTF-16
// with one, and on a Chinese system GB18030 (GBK), which used to become
// U+FFFD for good. A named encoding overrides the guess.
QByteArray encoded(const char* encoding, const QString& text)
{
    // WriteBom makes the UTF-16 cases start with a byte-order mark in their own byte order, which
    // the Auto guess can read. The encoding name goes to QStringEncoder unchanged.
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
}
// Two Chinese names and one record with CR LF line ends. Every encoding case must decode them to
// the same table: names 名称 and 温度 and the row 泵一|12.5.
const QString chineseCsv = QStringLiteral("名称,温度\r\n泵一,12.5\r\n");

// In Gb18030AfterManyAsciiRecords the header takes 4 bytes and each "1,x\n" another 4, so the
// first non-UTF-8 byte sits at 4 + 5000 × 4 = 20004 and the guess must look that far. A named
// UTF-8 turns each invalid byte into U+FFFD. Yet a field ending partway into a multi-byte
// character fails, naming its record and field.
INSTANTIATE_TEST_SUITE_P(
    Encodings, CsvImportInput,
    ::testing::Values(
        BadInputCase{"Utf8WithoutMark", chineseCsv.toUtf8(), true, QStringLiteral("Data"), {"名称", "温度"},
                     {QStringLiteral("泵一|12.5")}, {}},
        BadInputCase{"Utf16LittleEndianWithMark", encoded("UTF-16LE", chineseCsv), true, QStringLiteral("Data"),
                     {"名称", "温度"}, {QStringLiteral("泵一|12.5")}, {}},
        BadInputCase{"Utf16BigEndianWithMark", encoded("UTF-16BE", chineseCsv), true, QStringLiteral("Data"),
                     {"名称", "温度"}, {QStringLiteral("泵一|12.5")}, {}},
        BadInputCase{"Gb18030", encoded("GB18030", chineseCsv), true, QStringLiteral("Data"), {"名称", "温度"},
                     {QStringLiteral("泵一|12.5")}, {}},
        // Not UTF-8 only far into the file: the guess still sees it.
        BadInputCase{"Gb18030AfterManyAsciiRecords",
                     "a,b\n" + QByteArray("1,x\n").repeated(5000) + encoded("GB18030", QStringLiteral("2,泵\n")),
                     true, QStringLiteral("Data"), {"a", "b"},
                     [] {
                         // 5000 copies of 1|x followed by the single GB18030 record, in file
                         // order.
                         std::vector<QString> rows(5000, QStringLiteral("1|x"));
                         rows.push_back(QStringLiteral("2|泵"));
                         return rows;
                     }(),
                     {}},
        BadInputCase{"Utf8NamedReplacesWhatIsNot", "a,b\n1,\xFF\xFEz\n", true, QStringLiteral("Data"), {"a", "b"},
                     {QStringLiteral("1|\uFFFD\uFFFDz")}, {}, CsvImport::Encoding::Utf8},
        BadInputCase{"Gb18030Named", encoded("GB18030", QStringLiteral("a,b\n1,温度\n")), true,
                     QStringLiteral("Data"), {"a", "b"}, {QStringLiteral("1|温度")}, {}, CsvImport::Encoding::Gb18030},
        // A character cut in two at a field's end (a text cut by bytes, a
        // file cut short) lost its last character without a word.
        BadInputCase{"Gb18030CutCharacter", encoded("GB18030", QStringLiteral("a,b\n1,温度\n2,")).append("\xB6\n"),
                     false, {}, {}, {}, QStringLiteral("record 3: field 2 ends inside a GB18030 character")},
        BadInputCase{"Gb18030CutFourByteCharacter", encoded("GB18030", QStringLiteral("a,b\n1,温\n")).append("2,\x81\x30\x81"),
                     false, {}, {}, {}, QStringLiteral("record 3: field 2 ends inside a GB18030 character"),
                     CsvImport::Encoding::Gb18030},
        BadInputCase{"Utf8NamedCutCharacter", "a,b\n1,\xE6\xB8\xA9\xE5\xBA\n", false, {}, {}, {},
                     QStringLiteral("record 2: field 2 ends inside a UTF-8 character"), CsvImport::Encoding::Utf8}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Both errors must come before any output is created. The test pins only the keys, 21 for a
// missing file and 22 for a folder.
TEST(CsvImport, MissingFileOrFolder)
{
    TempFolder folder;
    const CsvResult missing = CsvImport::importCsv(folder.path(QStringLiteral("none.csv")));
    EXPECT_EQ(missing.key, 21);
    const CsvResult isFolder = CsvImport::importCsv(folder.root());
    EXPECT_EQ(isFolder.key, 22);
    EXPECT_TRUE(dataFiles(folder).isEmpty());
}

TEST(CsvImport, NamesAreFreeWithinOneSecond)
{
    TempFolder folder;
    const QString csv = folder.path(QStringLiteral("in.csv"));
    // The name is the given number plus .db beside the CSV. Here 42.db and 42_1.db already exist,
    // so the first free suffix gives 42_2.db.
    EXPECT_EQ(CsvImport::newDataFilePath(csv, 42u), folder.path(QStringLiteral("42.db")));
    writeAll(folder.path(QStringLiteral("42.db")), "");
    writeAll(folder.path(QStringLiteral("42_1.db")), "");
    EXPECT_EQ(CsvImport::newDataFilePath(csv, 42u), folder.path(QStringLiteral("42_2.db")));

    writeAll(csv, "a,b\n1,2\n");
    QStringList paths;
    // Three imports run back to back must each land in a file of their own, each holding the
    // single record.
    for (int i = 0; i < 3; ++i) {
        const CsvResult result = CsvImport::importCsv(csv);
        ASSERT_TRUE(result.ok) << result.detail.toStdString();
        paths << result.newPath;
    }
    // Three paths remain only if no import reused or overwrote an earlier one's file.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), 3);
    for (const QString& path : paths)
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT * FROM Data")), std::vector<QString>{"1|2"});
}

TEST(CsvImport, CancelAndExistingOutputLeaveNothing)
{
    TempFolder folder;
    const QString csv = folder.path(QStringLiteral("in.csv"));
    QByteArray text = "a,b\n";
    // 20000 short records give the import enough input to report progress while records are still
    // going in.
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + ",x\n";
    writeAll(csv, text);

    // A callback that returns false at its first call asks to stop. The result must be marked
    // cancelled and no database may be left.
    const CsvResult cancelled = CsvImport::importCsv(csv, QString(), [](qint64, qint64) { return false; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(dataFiles(folder).isEmpty());

    const QString out = folder.path(QStringLiteral("taken.db"));
    // An existing output path is refused with key 23, and its four bytes "keep" stay untouched.
    writeAll(out, "keep");
    const CsvResult taken = CsvImport::importCsv(csv, out);
    EXPECT_EQ(taken.key, 23);
    EXPECT_EQ(readAll(out), QByteArray("keep"));

    qint64 lastDone = 0;
    qint64 lastTotal = -1;
    // The callback gets bytes done and total bytes. Its last call must report both equal to the
    // CSV's size, so progress ends at the whole file.
    const CsvResult done = CsvImport::importCsv(csv, folder.path(QStringLiteral("new.db")), [&](qint64 d, qint64 t) {
        lastDone = d;
        lastTotal = t;
        return true;
    });
    ASSERT_TRUE(done.ok);
    EXPECT_EQ(lastDone, text.size());
    EXPECT_EQ(lastTotal, text.size());
    // All 20000 records are stored and the header is not counted as one.
    EXPECT_EQ(queryRows(done.newPath, QStringLiteral("SELECT count(*) FROM Data")), std::vector<QString>{"20000"});
}

TEST(CsvImport, ReadOnlyFolder)
{
    // root ignores the folder's missing write permission, so the import could succeed and the test
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root creates files in read-only folders";
    TempFolder folder;
    const QString csv = folder.path(QStringLiteral("in.csv"));
    writeAll(csv, "a,b\n1,2\n");
    // The owner can still list and enter the folder but cannot create files in it, so writing the
    // new data file must fail.
    QFile::setPermissions(folder.root(), QFile::ReadOwner | QFile::ExeOwner);
    const CsvResult result = CsvImport::importCsv(csv);
    // Write permission comes back before the checks, so TempFolder can still delete the folder if
    // a check fails.
    QFile::setPermissions(folder.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result.key, 23);
    EXPECT_TRUE(dataFiles(folder).isEmpty());
}

} // namespace
