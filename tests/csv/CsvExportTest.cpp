#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <streambuf>
#include <unistd.h>

namespace {

const CsvExport::AlarmTextMap noTexts;

// A sample file whose cells hit every rule of the export: quotes, an empty
// cell, NULL, a delimiter, a line feed at the end and one in the middle,
// Chinese text, and a column name of the shown table in Chinese.
QString writeEdgeCaseFile(const TempFolder& folder)
{
    const QString path = folder.path(QStringLiteral("edge.db"));
    execSql(path, QStringLiteral(
        "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, \"温度\" TEXT, Note TEXT);"
        "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01', '1.5', 'a\"b');"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', '', 'x,y');"
        "INSERT INTO DataGrpData VALUES(3, '2026-01-01 08:00:02', NULL, 'end' || char(10));"
        "INSERT INTO DataGrpData VALUES(4, '2026-01-01 08:00:03', 'a' || char(10) || 'b' || char(10), '中文');"));
    return path;
}

const QByteArray edgeHeader = QByteArray("\"RecordNo\",\"CollectTime\",\"温度\",\"Note\x02\"\r\n");
const QByteArray edgeRecords12 =
    "\"1\",\"2026-01-01 08:00:00\",\"\",\"x,y\"\r\n"
    "\"2\",\"2026-01-01 08:00:01\",\"1.5\",\"a\"\"b\"\r\n";
const QByteArray edgeRecords34 =
    "\"3\",\"2026-01-01 08:00:02\",\"\",\"end\"\r\n"
    "\"4\",\"2026-01-01 08:00:03\",\"a\nb\n\",\"中文\"\r\n";

struct OpenStore {
    CDataOperator store;
    explicit OpenStore(const QString& path, int rowsPerPage)
    {
        store.setRowsPerPage(rowsPerPage);
        DataFileKind kind = UnknownFile;
        EXPECT_EQ(store.openDataFile(path, kind), 0);
    }
    CsvExport::PageView view(const CsvExport::AlarmTextMap& texts = noTexts) const
    {
        return {store.page, store.fileKind, CsvExport::displayColumnCount(store), texts};
    }
};

TEST(CsvExport, PageBytes)
{
    TempFolder folder;
    OpenStore open(writeEdgeCaseFile(folder), 2);
    ASSERT_EQ(open.store.readPage(2), 0);
    const QString out = folder.path(QStringLiteral("page.csv"));
    const CsvResult result = CsvExport::exportPage(out, open.view());
    EXPECT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(result.module, QStringLiteral("ExportDlg"));
    EXPECT_EQ(result.key, 13);
    EXPECT_EQ(readAll(out), edgeHeader + edgeRecords34);
}

TEST(CsvExport, AllBytesAndTheStoreKeepsItsPage)
{
    TempFolder folder;
    OpenStore open(writeEdgeCaseFile(folder), 2);
    ASSERT_EQ(open.store.readPage(2), 0);
    const QString out = folder.path(QStringLiteral("all.csv"));
    std::vector<std::pair<qint64, qint64>> calls;
    const CsvResult result = CsvExport::exportAll(out, open.store, open.view(), [&calls](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_TRUE(result.ok) << result.detail.toStdString();
    EXPECT_EQ(result.key, 13);
    EXPECT_EQ(readAll(out), edgeHeader + edgeRecords12 + edgeRecords34);
    EXPECT_EQ(calls, (std::vector<std::pair<qint64, qint64>>{{1, 2}, {2, 2}}));
    // The page the window shows was never replaced.
    EXPECT_EQ(open.store.pageNumber, 2);
    EXPECT_EQ(open.store.page.records.front().key, 3);
}

// Each page is put in key order, records of one key in table order, as the
// page read does; every record is written and none moves to another page.
TEST(CsvExport, AllKeepsThePagesOfThePageRead)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("dup.db"));
    execSql(path, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER, CollectTime TEXT, V TEXT);"
                                 "INSERT INTO DataGrpData VALUES(2,'t','a'),(1,'t','b'),(1,'t','c'),"
                                 "(3,'t','d'),(5,'t','e'),(4,'t','f'),(1,'t','g');"));
    OpenStore open(path, 3);
    std::ostringstream out;
    ASSERT_TRUE(CsvExport::exportAll(out, open.store, open.view()).ok);
    EXPECT_EQ(out.str(), "\"RecordNo\",\"CollectTime\",\"V\x02\"\r\n"
                         "\"1\",\"t\",\"b\"\r\n\"1\",\"t\",\"c\"\r\n\"2\",\"t\",\"a\"\r\n"
                         "\"3\",\"t\",\"d\"\r\n\"4\",\"t\",\"f\"\r\n\"5\",\"t\",\"e\"\r\n"
                         "\"1\",\"t\",\"g\"\r\n");
}

// Export all must equal the header followed by every page exported on its
// own, for every kind of file and page size; this is what the page-by-page
// export gave, whatever way export all reads the file.
TEST(CsvExport, AllEqualsEveryPageInTurn)
{
    struct Case {
        const char* name;
        SampleOptions options;
        int rowsPerPage;
        int alarmLanguage;
        // Changes the generated file before it is opened.
        std::function<void(const QString&)> change = {};
    };
    SampleOptions numeric;
    numeric.rows = 23;
    numeric.numericTime = true;
    numeric.ullTime = true;
    SampleOptions alarms;
    alarms.kind = SampleOptions::Alarms;
    alarms.rows = 17;
    SampleOptions oplog;
    oplog.kind = SampleOptions::OperationLogs;
    oplog.rows = 9;
    // Export all reads on one thread and writes on the other, a few
    // thousand records at a time, whole pages each time; enough records for
    // several of those runs, with pages that end anywhere in them.
    SampleOptions floats;
    floats.rows = 9001;
    floats.valueColumns = 8;
    floats.values = SampleOptions::Values::Float32;
    SampleOptions full = floats;
    full.values = SampleOptions::Values::Full;
    SampleOptions manyNumeric = numeric;
    manyNumeric.rows = 9001;
    // Keys not in table order (a table keyed by something else than its
    // rowid): every page is put in key order, on whichever side of a run
    // of records it lies.
    const auto shuffleKeys = [](const QString& path) {
        execSql(path, QStringLiteral("CREATE TABLE t AS SELECT * FROM DataGrpData;"
                                     "UPDATE t SET RecordNo = (RecordNo * 7919) % 9001;"
                                     "DROP TABLE DataGrpData; ALTER TABLE t RENAME TO DataGrpData;"));
    };
    const std::vector<Case> cases = {
        {"numeric time with ullTime", numeric, 5, -1},
        {"numeric time, one page", numeric, 1000, -1},
        {"alarms with texts", alarms, 4, 1},
        {"alarms with stored IDs", alarms, 4, -1},
        {"operation log", oplog, 1, -1},
        {"widened floats, a record per page", floats, 1, -1},
        {"full doubles, pages of 7", full, 7, -1},
        {"pages longer than a run of records", full, 5000, -1},
        {"one page", floats, 100000, -1},
        {"many records of numeric time", manyNumeric, 1000, -1},
        {"keys out of table order", floats, 1000, -1, shuffleKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString path = folder.path(QStringLiteral("f.db"));
        ASSERT_EQ(writeSampleFile(path, c.options), 0);
        if (c.change)
            c.change(path);
        OpenStore open(path, c.rowsPerPage);
        const CsvExport::AlarmTextMap& texts = c.alarmLanguage >= 0 ? open.store.alarmTexts.at(c.alarmLanguage) : noTexts;

        std::string expected;
        size_t records = 0;
        for (int p = 1; p <= open.store.pageCount(); ++p) {
            ASSERT_EQ(open.store.readPage(p), 0);
            records += open.store.page.records.size();
            std::ostringstream page;
            ASSERT_TRUE(CsvExport::exportPage(page, open.view(texts)).ok);
            const std::string bytes = page.str();
            expected += p == 1 ? bytes : bytes.substr(bytes.find("\r\n") + 2);
        }
        ASSERT_EQ(open.store.readPage(1), 0);
        std::ostringstream all;
        ASSERT_TRUE(CsvExport::exportAll(all, open.store, open.view(texts)).ok);
        EXPECT_EQ(all.str(), expected);
        EXPECT_GE(records, size_t(c.options.rows));
    }
}

// Export all writes INTEGER and REAL cells with its own formatting, not
// SQLite's; every cell must still be what SQLite's text of it is, for the
// numbers whose text is easy to get wrong, for the ones only SQLite can
// render (left to it), for texts with quotes, commas, line breaks and
// Chinese, and for a column whose cells have every type.
TEST(CsvExport, AllWritesEveryCellAsSqlitesText)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("numbers.db"));
    execSql(path, QStringLiteral(
        "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, R REAL, I INTEGER, T TEXT, M);"
        "INSERT INTO DataGrpData(R, I, T, M) VALUES"
        "(0.1, 0, 'a\"b', 1), (1.0 / 3, -1, 'x,y', 2.5), (5.0, 9223372036854775807, 'l1' || char(10) || 'l2', 'text'),"
        "(-0.0, -9223372036854775807 - 1, '中文,\"引号\"', NULL), (1e15, 42, '', x'41'),"
        "(1e16, 1000000000000000, NULL, 1e300), (123456789012345678.0, 2.5, ' lead ', -7),"
        "(1e-5, NULL, 'tab' || char(9), '3.0'), (1.5e-7, 7, '\"\"', 0.1 + 0.2),"
        "(4.9e-324, 8, '\"', 1e-310), (2.2250738585072014e-308, 9, ',', 9007199254740993),"
        "(1.7976931348623157e308, 10, 'x', -1.7976931348623157e308), (0.30000000000000004, 11, 'y', 1e100),"
        "(999999999999999.4, 12, 'z', 99.99), (9999999999999999.0, 13, '温度', -0.001), (1e100, 14, 'a', 1e-4),"
        "(-73.13, 15, 'b', 23.45), (12345678.9012345, 16, 'c', 1.0000000000000049), (100.0, 17, 'd', 1e21);"
        "UPDATE DataGrpData SET CollectTime = '2026-01-01 08:00:' || printf('%02d', RecordNo);"));
    OpenStore open(path, 4);
    std::ostringstream all;
    ASSERT_TRUE(CsvExport::exportAll(all, open.store, open.view()).ok);

    std::string expected = "\"RecordNo\",\"CollectTime\",\"R\",\"I\",\"T\",\"M\x02\"\r\n";
    const QString field = QStringLiteral("'\"' || coalesce(replace(CAST(%1 AS TEXT), '\"', '\"\"'), '') || '\"'");
    const QStringList columns{QStringLiteral("RecordNo"), QStringLiteral("CollectTime"), QStringLiteral("R"),
                              QStringLiteral("I"), QStringLiteral("T"), QStringLiteral("M")};
    QStringList fields;
    for (const QString& column : columns)
        fields << field.arg(column);
    for (const QString& line : queryRows(
             path, QStringLiteral("SELECT %1 FROM DataGrpData ORDER BY RecordNo").arg(fields.join(QStringLiteral(" || ',' || ")))))
        expected += line.toStdString() + "\r\n";
    EXPECT_EQ(all.str(), expected);
    // A few texts spelled out, so a change in SQLite itself shows too.
    for (const char* text : {"\"0.333333333333333\"", "\"1.0e+15\"", "\"1.23456789012346e+17\"", "\"1.5e-07\"",
                             "\"-9223372036854775808\"", "\"中文,\"\"引号\"\"\"", "\"l1\nl2\"", "\"100.0\""})
        EXPECT_NE(all.str().find(text), std::string::npos) << text;
}

// What panels store: 32-bit floats widened to doubles, and doubles of full
// precision. Every field of the export is SQLite's own text of the cell.
TEST(CsvExport, AllWritesWidenedFloatsAndFullDoublesAsSqlitesText)
{
    for (const auto values : {SampleOptions::Values::Float32, SampleOptions::Values::Full}) {
        SCOPED_TRACE(int(values));
        TempFolder folder;
        const QString path = folder.path(QStringLiteral("values.db"));
        SampleOptions options;
        options.rows = 20000;
        options.valueColumns = 8;
        options.values = values;
        ASSERT_EQ(writeSampleFile(path, options), 0);
        OpenStore open(path, 1000);
        std::ostringstream all;
        ASSERT_TRUE(CsvExport::exportAll(all, open.store, open.view()).ok);

        std::string expected;
        for (const QString& line : queryRows(path, QStringLiteral("SELECT '\"' || RecordNo || '\",\"' || CollectTime"
                                                                  " || '\",\"' || Value1 || '\",\"' || Value2"
                                                                  " || '\",\"' || Value3 || '\",\"' || Value4"
                                                                  " || '\",\"' || Value5 || '\",\"' || Value6"
                                                                  " || '\",\"' || Value7 || '\",\"' || Value8 || '\"'"
                                                                  " FROM DataGrpData ORDER BY RecordNo")))
            expected += line.toStdString() + "\r\n";
        const std::string text = all.str();
        ASSERT_NE(text.find("\r\n"), std::string::npos);
        EXPECT_EQ(text.substr(text.find("\r\n") + 2), expected);
    }
}

TEST(CsvExport, AlarmTextReplacesTheFourthFieldOnlyWhenKnown)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("alarms.db"));
    SampleOptions options;
    options.kind = SampleOptions::Alarms;
    options.rows = 6;
    ASSERT_EQ(writeSampleFile(path, options), 0);
    OpenStore open(path, 1000);
    ASSERT_EQ(open.store.fileKind, AlarmData);
    // The view's map, with one ID the panel left without a text and the
    // others missing, so stored IDs must come through.
    const QStringList first = open.store.page.records.front().cells;
    CsvExport::AlarmTextMap texts{{first[2], QString()}, {QStringLiteral("no such id"), QStringLiteral("x")}};

    std::ostringstream withTexts;
    ASSERT_TRUE(CsvExport::exportPage(withTexts, open.view(texts)).ok);
    std::ostringstream plain;
    ASSERT_TRUE(CsvExport::exportPage(plain, open.view()).ok);

    auto fourthFields = [](const std::string& csv) {
        std::vector<std::string> fields;
        std::istringstream lines(csv);
        std::string line;
        std::getline(lines, line); // header
        while (std::getline(lines, line)) {
            size_t at = 0;
            for (int i = 0; i < 3; ++i)
                at = line.find("\",\"", at) + 3;
            fields.push_back(line.substr(at, line.find('"', at) - at));
        }
        return fields;
    };
    const auto replaced = fourthFields(withTexts.str());
    const auto stored = fourthFields(plain.str());
    ASSERT_EQ(replaced.size(), 6u);
    size_t row = 0;
    for (const auto& [key, cells] : keyedCells(open.store.page)) {
        const std::string id = cells[2].toStdString();
        EXPECT_EQ(stored[row], id);
        EXPECT_EQ(replaced[row], cells[2] == first[2] ? std::string() : id);
        ++row;
    }
    EXPECT_EQ(plain.str().find('\x02'), std::string::npos); // no marker outside sample files
}

TEST(CsvExport, NothingToExport)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("narrow.db"));
    execSql(path, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT);"
                                 "INSERT INTO DataGrpData VALUES(1, 'x');"));
    OpenStore open(path, 10);
    const QString out = folder.path(QStringLiteral("out.csv"));
    const CsvResult result = CsvExport::exportAll(out, open.store, open.view());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.module, QStringLiteral("InfoDlg"));
    EXPECT_EQ(result.key, 7);
    EXPECT_FALSE(QFile::exists(out));
}

// A failed or cancelled export leaves the old file as it was and no
// temporary file beside it.
TEST(CsvExport, OldFileSurvivesEveryFailure)
{
    TempFolder folder;
    OpenStore open(writeEdgeCaseFile(folder), 2);
    const QString oldBytes = QStringLiteral("old content");

    struct Case {
        const char* name;
        std::function<QString()> prepare; // gives the target path
        std::function<CsvResult(const QString&)> run;
        int key;
    };
    auto exportAll = [&open](const QString& path) { return CsvExport::exportAll(path, open.store, open.view()); };
    const std::vector<Case> cases = {
        {"read-only existing file",
         [&] {
             const QString path = folder.path(QStringLiteral("ro.csv"));
             writeAll(path, oldBytes.toUtf8());
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
             return path;
         },
         exportAll, 3},
        {"folder that does not exist", [&] { return folder.path(QStringLiteral("missing/x.csv")); }, exportAll, 3},
        {"target is a folder",
         [&] {
             QDir(folder.root()).mkdir(QStringLiteral("sub.csv"));
             return folder.path(QStringLiteral("sub.csv"));
         },
         exportAll, 3},
        {"cancelled",
         [&] {
             const QString path = folder.path(QStringLiteral("cancel.csv"));
             writeAll(path, oldBytes.toUtf8());
             return path;
         },
         [&open](const QString& path) {
             return CsvExport::exportAll(path, open.store, open.view(), [](qint64, qint64) { return false; });
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare();
        const QByteArray before = readAll(path);
        const CsvResult result = c.run(path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.key, c.key);
        EXPECT_EQ(readAll(path), before);
        EXPECT_TRUE(QDir(folder.root())
                        .entryList(QStringList{QStringLiteral(".*.vantrel-tmp*")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
    }
}

// A sample file of `rows` records of which SQLite counts every one but
// cannot read record `damaged`: one byte of its header says that its last
// text is longer than the record.
QString writeFileWithDamagedRecord(const TempFolder& folder, int rows, int damaged)
{
    const QString path = folder.path(QStringLiteral("damaged.db"));
    execSql(path, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, V REAL, W TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                 " INSERT INTO DataGrpData SELECT i, '2026-01-01 08:00:00', i + 0.5,"
                                 " CASE i WHEN %2 THEN 'DAMAGE-ME' ELSE 'w' END FROM n;")
                      .arg(rows)
                      .arg(damaged));
    QByteArray bytes = readAll(path);
    // The header's type of W (a text of 9 bytes: 13 + 2 * 9) lies just
    // before the record's 19 bytes of time and 8 of V.
    const qsizetype type = bytes.indexOf("DAMAGE-ME") - 19 - 8 - 1;
    EXPECT_EQ(bytes[type], char(31));
    bytes[type] = char(127); // a text of 57 bytes
    writeAll(path, bytes);
    return path;
}

// Takes `room` bytes, then fails as a full disk does.
class FillingStreamBuf : public std::streambuf
{
public:
    explicit FillingStreamBuf(std::streamsize room) : room(room) {}

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        const std::streamsize taken = std::min(count, room);
        room -= taken;
        return taken;
    }
    int_type overflow(int_type c) override { return room-- > 0 ? c : traits_type::eof(); }

private:
    std::streamsize room;
};

// Export all reads on a thread of its own, some thousand records ahead of
// the writing. An export that ends early, cancelled, at a record that
// cannot be read far into the file, or on output that takes no more,
// stops that thread and returns; one into a file leaves the old file as
// it was and nothing beside it.
TEST(CsvExport, AllThatEndsEarlyLeavesNothing)
{
    TempFolder folder;
    OpenStore damaged(writeFileWithDamagedRecord(folder, 20000, 15000), 1000);
    SampleOptions options;
    options.rows = 20000;
    const QString manyPath = folder.path(QStringLiteral("many.db"));
    ASSERT_EQ(writeSampleFile(manyPath, options), 0);
    OpenStore many(manyPath, 100);
    const QString out = folder.path(QStringLiteral("out.csv"));
    const QByteArray oldBytes = "old content";
    writeAll(out, oldBytes);

    const struct {
        const char* name;
        std::function<CsvResult()> run;
        int key;
        QString detail;
    } cases[] = {
        {"cancelled after three pages",
         [&] {
             return CsvExport::exportAll(out, many.store, many.view(), [](qint64 done, qint64) { return done < 3; });
         },
         0, QString()},
        {"a damaged record", [&] { return CsvExport::exportAll(out, damaged.store, damaged.view()); }, 3,
         QStringLiteral("damaged")},
        {"output that takes no more",
         [&] {
             FillingStreamBuf buffer(100000);
             std::ostream stream(&buffer);
             return CsvExport::exportAll(stream, many.store, many.view());
         },
         3, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvResult result = c.run();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.cancelled, c.key == 0);
        EXPECT_EQ(result.key, c.key);
        EXPECT_TRUE(result.detail.contains(c.detail)) << result.detail.toStdString();
        EXPECT_EQ(readAll(out), oldBytes);
        EXPECT_EQ(QDir(folder.root()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}

TEST(CsvExport, ReadOnlyFolder)
{
    TempFolder folder;
    OpenStore open(writeEdgeCaseFile(folder), 2);
    // Root writes into any folder; /proc takes no new files from anyone.
    QString target = QStringLiteral("/proc/vantrel-export.csv");
    if (geteuid() != 0) {
        QDir(folder.root()).mkdir(QStringLiteral("ro"));
        QFile::setPermissions(folder.path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
        target = folder.path(QStringLiteral("ro/x.csv"));
    }
    const CsvResult result = CsvExport::exportPage(target, open.view());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.key, 3);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(CsvExport, ReplacesAnExistingFileKeepingItsPermissions)
{
    TempFolder folder;
    OpenStore open(writeEdgeCaseFile(folder), 2);
    const QString out = folder.path(QStringLiteral("old.csv"));
    writeAll(out, QByteArray(100000, 'x'));
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther;
    QFile::setPermissions(out, permissions);
    ASSERT_TRUE(CsvExport::exportPage(out, open.view()).ok);
    EXPECT_EQ(readAll(out), edgeHeader + edgeRecords12);
    EXPECT_EQ(QFile::permissions(out), permissions);
}

} // namespace
