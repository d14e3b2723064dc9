// Keys beyond 32 bits: a panel's RecordNo runs past 2^31 on a long-lived
// line, and imported or merged files carry whatever keys they were given.
// Cut to 32 bits, 4294967297 read as 1: the page showed two records of key
// 1, an edit of one changed the other, and the export wrote the wrong keys.
#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "store/CDataOperator.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

constexpr qint64 kBig = 4294967297; // 2^32 + 1: 1 when cut to 32 bits

struct TableShape {
    const char* name;
    const char* create;
};

// The three ways a table names its records: the key is the rowid, the
// rowid is separate, and there is no rowid at all.
const TableShape shapes[] = {
    {"key is the rowid",
     "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, Value1 REAL, Value2 REAL)"},
    {"rowid apart from the key",
     "CREATE TABLE DataGrpData(RecordNo INTEGER, CollectTime TEXT, Value1 REAL, Value2 REAL)"},
    {"without rowid",
     "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, Value1 REAL, Value2 REAL) "
     "WITHOUT ROWID"},
};

QString makeFile(const TempFolder& folder, const TableShape& shape, const std::vector<qint64>& keys)
{
    const QString path = folder.path(QStringLiteral("keys.db"));
    QString sql = QString::fromLatin1(shape.create) + u';';
    for (size_t n = 0; n < keys.size(); ++n)
        sql += QStringLiteral("INSERT INTO DataGrpData VALUES(%1, '2026-01-01 08:00:%2', %3.5, 0);")
                   .arg(keys[n])
                   .arg(int(n), 2, 10, QLatin1Char('0'))
                   .arg(n + 1);
    execSql(path, sql);
    return path;
}

std::vector<qint64> pageKeys(const CDataOperator& store)
{
    std::vector<qint64> keys;
    for (const PageRecord& record : store.page.records)
        keys.push_back(record.key);
    return keys;
}

void open(CDataOperator& store, const QString& path)
{
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), CDataOperator::Opened);
}

TEST(WideKeys, PageEditDeleteAndExportKeepEveryKey)
{
    const std::vector<qint64> keys = {1, 2, 3, kBig, kBig + 1};
    for (const TableShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempFolder folder;
        const QString path = makeFile(folder, shape, keys);
        CDataOperator store;
        open(store, path);
        ASSERT_EQ(pageKeys(store), keys);

        // The row of 4294967297 is the one edited, not record 1.
        ASSERT_EQ(store.updateCell(3, QStringLiteral("Value2"), QStringLiteral("42")), CDataOperator::Edited);
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT RecordNo FROM DataGrpData WHERE Value2 = 42")),
                  std::vector<QString>{QString::number(kBig)});

        // The row of 4294967298 is the one deleted, not record 2.
        ASSERT_EQ(store.deleteRecord(4), CDataOperator::Edited);
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT RecordNo FROM DataGrpData ORDER BY RecordNo")),
                  (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QString::number(kBig)}));

        // A new record follows the largest key.
        QStringList added;
        ASSERT_EQ(store.addRecord(added), CDataOperator::Edited);
        EXPECT_EQ(added.value(0), QString::number(kBig + 1));

        std::ostringstream csv;
        const CsvExport::AlarmTextMap noTexts;
        const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts};
        ASSERT_TRUE(CsvExport::exportAll(csv, store, view).ok);
        QStringList exportedKeys;
        const QStringList lines = QString::fromStdString(csv.str()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1))
            exportedKeys << line.section(u',', 0, 0).remove(u'"');
        EXPECT_EQ(exportedKeys, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QString::number(kBig), QString::number(kBig + 1)}));
    }
}

TEST(WideKeys, PageSortsTheWholeRangeOfKeys)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    // Written out of order, and with keys that cut to 32 bits sort
    // otherwise (2^32 cuts to 0, -2^32 - 1 to -1).
    const std::vector<qint64> written = {highest, 0, lowest, kBig - 1, -kBig, 1, -1};
    for (const TableShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempFolder folder;
        CDataOperator store;
        open(store, makeFile(folder, shape, written));
        EXPECT_EQ(pageKeys(store), (std::vector<qint64>{lowest, -kBig, -1, 0, 1, kBig - 1, highest}));
    }
}

TEST(WideKeys, NoRecordIsAddedPastTheLargestKey)
{
    TempFolder folder;
    const QString path = makeFile(folder, shapes[1], {1, std::numeric_limits<qint64>::max()});
    CDataOperator store;
    open(store, path);
    QStringList added;
    // The next key would wrap round to the smallest.
    EXPECT_EQ(store.addRecord(added), CDataOperator::NotWritten);
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM DataGrpData")),
              std::vector<QString>{QStringLiteral("2")});
}

} // namespace
