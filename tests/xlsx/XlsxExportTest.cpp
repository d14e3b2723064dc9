// Excel workbook export: written, read back through unzip, and checked
// cell by cell; the cell rules on their own; failures that must leave the
// old file.
#include "WorkbookReader.h"
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxExport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Empty alarm text map shared by every PageView built below.
const CsvExport::AlarmTextMap noTexts;

struct OpenStore {
    CDataOperator store;
    OpenStore(const QString& path, int rowsPerPage)
    {
        store.setRowsPerPage(rowsPerPage);
        DataFileKind kind = UnknownFile;
        // EXPECT_EQ because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(store.openDataFile(path, kind), 0);
    }
    CsvExport::PageView view() const
    {
        // Built from the store's current page, so it reflects whichever page was last read.
        return {store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts};
    }
};

// Linear search over every row; nullptr means no cell with that reference was written, which is
// how the tests check that a NULL leaves no cell.
const XlsxCell* cellAt(const XlsxSheet& sheet, const QString& ref)
{
    for (const auto& row : sheet.rows) {
        for (const XlsxCell& cell : row) {
            if (cell.ref == ref)
                return &cell;
        }
    }
    return nullptr;
}

// 2026-01-01 is day 46023 of Excel's calendar.
constexpr double newYear2026 = 46023;

class XlsxExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // readWorkbook runs the unzip program, so without it each test in this fixture is skipped
        // instead of failing.
        if (!unzipAvailable())
            GTEST_SKIP() << "unzip is not installed (scripts/install-deps.sh installs it)";
    }
    TempFolder folder;
};

// Keys past 32 bits are their own numbers in the workbook, not the low 32
// bits (4294967297 used to come out as 1); a key with more digits than
// Excel keeps is text, so it is never rounded.
TEST_F(XlsxExportTest, WideKeysKeepEveryDigit)
{
    const QString db = folder.path(QStringLiteral("keys.db"));
    execSql(db, QStringLiteral(
        "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, Value1 REAL, Value2 REAL);"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', 1, 2);"
        "INSERT INTO DataGrpData VALUES(4294967297, '2026-01-01 08:00:01', 1, 2);"
        "INSERT INTO DataGrpData VALUES(9223372036854775807, '2026-01-01 08:00:02', 1, 2);"));
    OpenStore open(db, 1000);
    const QString out = folder.path(QStringLiteral("keys.xlsx"));
    ASSERT_TRUE(XlsxExport::exportAll(out, open.store, open.view()).ok);
    const XlsxWorkbook book = readWorkbook(out);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1u);
    const XlsxSheet& sheet = book.sheets.front();
    // Row 0 is the header, so record n sits in rows[n].
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[1][0].value, QStringLiteral("1"));
    // 4294967297 is 2^32 + 1, so its low 32 bits alone would give 1.
    EXPECT_EQ(sheet.rows[2][0].value, QStringLiteral("4294967297"));
    EXPECT_TRUE(sheet.rows[2][0].number);
    EXPECT_EQ(sheet.rows[3][0].value, QStringLiteral("9223372036854775807"));
    // The largest 64-bit integer has 19 digits, more than Excel's 15 significant digits, so the
    // cell must be text.
    EXPECT_FALSE(sheet.rows[3][0].number);
}

TEST_F(XlsxExportTest, CellsOfEveryKindReadBack)
{
    const QString db = folder.path(QStringLiteral("edge.db"));
    // Each record aims at cell rules: row 1 a decimal string and markup characters, row 2 a
    // millisecond time, a NULL and a control character, row 3 a leading zero and escape-like text,
    // row 4 seventeen digits and padded non-ASCII text, row 5 an unparseable time, a negative
    // decimal and a trailing newline.
    execSql(db, QStringLiteral(
        "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, \"温度\" TEXT, Note TEXT);"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', '1.5', 'a\"b <&>');"
        "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01.250', NULL, 'x' || char(1) || 'y');"
        "INSERT INTO DataGrpData VALUES(3, '2026-01-01 08:00:02', '007', '_x0041_');"
        "INSERT INTO DataGrpData VALUES(4, '2026-01-01 08:00:03', '12345678901234567', ' 中文 ');"
        "INSERT INTO DataGrpData VALUES(5, 'not a time', '-0.25', 'end' || char(10));"));
    OpenStore open(db, 1000);
    const QString out = folder.path(QStringLiteral("edge.xlsx"));
    const CsvResult result = XlsxExport::exportPage(out, open.store, open.view());
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(result.key, 13);

    const XlsxWorkbook book = readWorkbook(out);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1u);
    const XlsxSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, QStringLiteral("DataGrpData"));
    EXPECT_TRUE(sheet.headerFrozen);
    ASSERT_EQ(sheet.rows.size(), 6u) << "header and five records";
    QStringList header;
    // Every header cell is bold text, and the names come through unchanged, the non-ASCII one
    // included.
    for (const XlsxCell& cell : sheet.rows[0]) {
        header << cell.value;
        EXPECT_TRUE(cell.bold) << cell.ref.toStdString();
        EXPECT_FALSE(cell.number);
    }
    EXPECT_EQ(header, (QStringList{"RecordNo", "CollectTime", "温度", "Note"})) << "no import marker in a workbook";

    struct Expected {
        const char* ref;
        bool number;
        const char* format; // number format, "" for General
        const char* text;   // text cells: the exact text
        double value;       // number cells
    };
    // Worked values: B2 is 46023 + 8/24, about 46023.3333; the .250 of B3 adds 28801.25 seconds
    // over 86400 and switches to the three-decimal format. Text cells are values that must not
    // become numbers or dates, such as the leading zero of 007 and the seventeen digits in C5.
    const Expected cells[] = {
        {"A2", true, "", nullptr, 1},
        {"B2", true, "yyyy-mm-dd hh:mm:ss", nullptr, newYear2026 + 8 / 24.0},
        {"B3", true, "yyyy-mm-dd hh:mm:ss.000", nullptr, newYear2026 + (8 * 3600 + 1.25) / 86400},
        {"C2", true, "", nullptr, 1.5},
        {"C4", false, "", "007", 0},
        {"C5", false, "", "12345678901234567", 0},
        {"C6", true, "", nullptr, -0.25},
        {"B6", false, "", "not a time", 0},
        {"D2", false, "", "a\"b <&>", 0},
        {"D3", false, "", "x\x01y", 0},
        {"D4", false, "", "_x0041_", 0},
        {"D5", false, "", " 中文 ", 0},
        {"D6", false, "", "end", 0},
    };
    for (const Expected& e : cells) {
        SCOPED_TRACE(e.ref);
        // D4 can only read back as _x0041_ if the workbook holds it in protected form;
        // unprotected, decodeEscapes would replace it.
        const XlsxCell* cell = cellAt(sheet, QLatin1String(e.ref));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->number, e.number);
        EXPECT_EQ(cell->numberFormat, QString::fromUtf8(e.format));
        if (e.number) {
            EXPECT_NEAR(cell->value.toDouble(), e.value, 1e-9);
        } else {
            EXPECT_EQ(cell->value, QString::fromUtf8(e.text));
        }
    }
    EXPECT_EQ(cellAt(sheet, QStringLiteral("C3")), nullptr) << "a NULL cell stays empty";
}

// All pages in record order, a further sheet with the header again each
// time a sheet is full, progress once per page, the store's page untouched.
TEST_F(XlsxExportTest, AllPagesContinueOnFurtherSheets)
{
    const QString db = folder.path(QStringLiteral("s.db"));
    SampleOptions options;
    options.rows = 7;
    options.numericTime = true;
    // Seven records, two per page, give pages of keys 1-2, 3-4, 5-6 and 7, hence a total of 4 and
    // four progress calls.
    ASSERT_EQ(writeSampleFile(db, options), 0);
    OpenStore open(db, 2);
    // Page 3 holds keys 5 and 6; the check after the export shows that page is still the loaded
    // one.
    ASSERT_EQ(open.store.readPage(3), 0);
    const QString out = folder.path(QStringLiteral("all.xlsx"));
    int progressCalls = 0;
    XlsxExport::Options sheets;
    // Three records per sheet split the seven records 3, 3 and 1 over three sheets, each starting
    // again with the header row.
    sheets.recordsPerSheet = 3;
    const CsvResult result = XlsxExport::exportAll(
        out, open.store, open.view(),
        [&](qint64 done, qint64 total) {
            ++progressCalls;
            EXPECT_EQ(total, 4);
            // True lets the export go on; a callback returning false cancels it, as in the failure
            // cases below.
            return done <= total;
        },
        sheets);
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(progressCalls, 4);
    EXPECT_EQ(open.store.page.records.front().key, 5) << "the store's page stays page 3";

    const XlsxWorkbook book = readWorkbook(out);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 3u);
    const char* names[] = {"DataGrpData", "DataGrpData (2)", "DataGrpData (3)"};
    const size_t records[] = {3, 3, 1};
    // key runs on across all three sheets, so each record must follow the previous one in key
    // order, and the final check sees all seven.
    int key = 0;
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(names[s]);
        const XlsxSheet& sheet = book.sheets[s];
        EXPECT_EQ(sheet.name, QLatin1String(names[s]));
        EXPECT_TRUE(sheet.headerFrozen);
        ASSERT_EQ(sheet.rows.size(), records[s] + 1);
        EXPECT_EQ(sheet.rows[0][0].value, QStringLiteral("RecordNo"));
        for (size_t r = 1; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[0].value.toInt(), ++key);
            // Milliseconds stored as numbers come out as times to the ms.
            EXPECT_EQ(row[1].numberFormat, QStringLiteral("yyyy-mm-dd hh:mm:ss.000"));
            // Record k is 8:00 plus k - 1 seconds; for key 7 that is newYear2026 + 8/24 + 6/86400.
            EXPECT_NEAR(row[1].value.toDouble(), newYear2026 + 8 / 24.0 + (key - 1) / 86400.0, 1e-8);
            for (size_t v = 2; v < row.size(); ++v)
                EXPECT_TRUE(row[v].number && row[v].numberFormat.isEmpty()) << row[v].ref.toStdString();
        }
    }
    EXPECT_EQ(key, 7);
}

// A failed or cancelled export leaves the old file as it was and nothing
// else in the folder.
TEST_F(XlsxExportTest, OldFileSurvivesEveryFailure)
{
    const QString db = folder.path(QStringLiteral("s.db"));
    SampleOptions options;
    options.rows = 5;
    ASSERT_EQ(writeSampleFile(db, options), 0);
    OpenStore open(db, 2);
    const QString longText = folder.path(QStringLiteral("long.db"));
    // printf('%.40000c', 'x') makes SQLite repeat x 40000 times, beyond the 32767 characters an
    // Excel cell holds, so record 2 in column 4 fails the export.
    execSql(longText, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT,"
                                     " V TEXT, Note TEXT);"
                                     "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', '1', 'ok');"
                                     "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01', '2', printf('%.40000c', 'x'));"));
    OpenStore tooLong(longText, 10);
    const QByteArray oldBytes("old workbook");

    struct Case {
        const char* name;
        QString target;
        std::function<CsvResult(const QString&)> run;
        int key;
        const char* detail;
    };
    // Each case exports onto a file already holding oldBytes; key and detail are what the failed
    // CsvResult must report.
    const Case cases[] = {
        {"cancelled", folder.path(QStringLiteral("cancel.xlsx")),
         [&](const QString& path) {
             return XlsxExport::exportAll(path, open.store, open.view(), [](qint64, qint64) { return false; });
         },
         0, "cancelled"},
        {"a text longer than a cell holds", folder.path(QStringLiteral("long.xlsx")),
         [&](const QString& path) { return XlsxExport::exportPage(path, tooLong.store, tooLong.view()); }, 3,
         "record 2, column 4"},
        {"read-only existing file", folder.path(QStringLiteral("ro.xlsx")),
         [&](const QString& path) {
             // Runs after writeAll has created the file, so the existing target is read-only
             // before the export tries to replace it.
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
             return XlsxExport::exportAll(path, open.store, open.view());
         },
         3, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case so every failure is checked against the same old contents.
        writeAll(c.target, oldBytes);
        const CsvResult result = c.run(c.target);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.key, c.key);
        EXPECT_TRUE(result.detail.contains(QLatin1String(c.detail))) << result.detail.toStdString();
        EXPECT_EQ(readAll(c.target), oldBytes);
        // Hidden also lists dot-named files, and filter keeps any name containing .tmp.
        const QStringList left = QDir(folder.root()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter(QStringLiteral(".tmp")), QStringList()) << "no temporary file left";
    }

    const QString fresh = folder.path(QStringLiteral("fresh.xlsx"));
    // With no file in place, a cancelled export must create nothing.
    EXPECT_FALSE(XlsxExport::exportAll(fresh, open.store, open.view(), [](qint64, qint64) { return false; }).ok);
    EXPECT_FALSE(QFile::exists(fresh)) << "a cancelled export leaves no file";
}

TEST(XlsxCells, TimesBecomeSerialDatesOnlyWhenRealAndFromMarch1900)
{
    // The first day of March 1900 is serial 61 because Excel counts a nonexistent leap day of 1900
    // as day 60, so the day before it is refused. Also refused: February 29 in a non-leap year,
    // month 13, hour 24, missing seconds, a T separator, a one-digit fraction and a bare
    // millisecond count. The only fraction accepted has three digits, and only it sets ms.
    const struct {
        const char* text;
        bool date;
        double serial;
        bool milliseconds;
    } cases[] = {
        {"2026-01-01 00:00:00", true, newYear2026, false},
        {"2026-01-01 12:00:00.500", true, newYear2026 + (12 * 3600 + 0.5) / 86400, true},
        {"1900-03-01 00:00:00", true, 61, false},
        {"2024-02-29 23:59:59", true, 45351 + 86399 / 86400.0, false},
        {"1900-02-28 00:00:00", false, 0, false},
        {"2023-02-29 00:00:00", false, 0, false},
        {"2026-13-01 00:00:00", false, 0, false},
        {"2026-01-01 24:00:00", false, 0, false},
        {"2026-01-01 08:00", false, 0, false},
        {"2026-01-01T08:00:00", false, 0, false},
        {"2026-01-01 08:00:00.5", false, 0, false},
        {"1767225600000", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double serial = 0;
        bool ms = false;
        EXPECT_EQ(xlsxcells::timeSerial(c.text, &serial, &ms), c.date);
        if (c.date) {
            EXPECT_NEAR(serial, c.serial, 1e-9);
            EXPECT_EQ(ms, c.milliseconds);
        }
    }
}

TEST(XlsxCells, NumbersOnlyWhenExcelShowsThemAsWritten)
{
    // Accepted are numbers of up to 15 digits, trailing zeros included; 16 digits in the integer
    // or the fraction are refused. Also refused: a leading zero, a plus sign, a point without
    // digits on both sides, an incomplete or overflowing exponent, empty or sign-only text, a
    // trailing space, nan and hex.
    const struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"0", true, 0},           {"-12", true, -12},          {"73.13", true, 73.13},
        {"50.0", true, 50},       {"1.5e+20", true, 1.5e20},   {"0.000123", true, 0.000123},
        {"123456789012345", true, 123456789012345.0},          {"1234567890.12300", true, 1234567890.123},
        {"1234567890123456", false, 0},                        {"0.1234567890123456", false, 0},
        {"007", false, 0},        {"+5", false, 0},            {".5", false, 0},
        {"5.", false, 0},         {"1e", false, 0},            {"1e999", false, 0},
        {"", false, 0},           {"-", false, 0},             {"12 ", false, 0},
        {"nan", false, 0},        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(xlsxcells::plainNumber(c.text, &value), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(XlsxCells, TextsThatLookLikeExcelEscapesAreEscapedOnce)
{
    // Protection writes the leading underscore of each well-formed _xHHHH_, upper or lower case
    // hex, as _x005F_, so decoding gives back the original. Three hex digits or non-hex characters
    // form no escape and need nothing.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"_x0041_", "_x005F_x0041_"},
        {"a_x00e9_b_x20AC_", "a_x005F_x00e9_b_x005F_x20AC_"},
        {"_x004_", nullptr},
        {"_xZZZZ_", nullptr},
        {"plain_text", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xlsxcells::needsEscapeProtection(c.text), c.written != nullptr);
        if (c.written) {
            EXPECT_EQ(xlsxcells::protectEscapes(c.text), c.written);
        }
    }
}

} // namespace
