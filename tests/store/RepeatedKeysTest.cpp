// Records whose key repeats: a RecordNo that is not the primary key and was
// numbered again after a panel restart, and an imported file whose first
// column is text, so that every key reads 0. Every record stays on its
// page, the export writes them all, and an edit or a delete reaches the one
// record chosen, not the others of its key.
#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "store/CDataOperator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

struct RepeatedKeysCase {
    const char* name;
    const char* create;
    // Twelve records: key, time, value; the value names the record.
    const char* insert;
    // The key as SQL reads it, to find a key's records in the file.
    const char* keyExpression;
    int rowsPerPage;
    int pages;
};

const RepeatedKeysCase cases[] = {
    {"RecordNo numbered again after a restart",
     "CREATE TABLE DataGrpData(RecordNo INTEGER, CollectTime TEXT, Value1 REAL)",
     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11) "
     "INSERT INTO DataGrpData SELECT i % 6 + 1, '2026-01-01 00:00:00', i FROM n",
     "RecordNo", 8, 2},
    {"text keys of an imported file",
     "CREATE TABLE DataGrpData(\"Name\" TEXT, CollectTime TEXT, Value1 TEXT)",
     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11) "
     "INSERT INTO DataGrpData SELECT 'pump ' || i, '2026-01-01 00:00:00', i FROM n",
     "CAST(\"Name\" AS INTEGER)", 4, 3},
};

void PrintTo(const RepeatedKeysCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatedKeys : public ::testing::TestWithParam<RepeatedKeysCase>
{
protected:
    void SetUp() override
    {
        path = folder.path(QStringLiteral("keys.db"));
        execSql(path, QString::fromUtf8(GetParam().create) + u';' + QString::fromUtf8(GetParam().insert));
        store.setRowsPerPage(GetParam().rowsPerPage);
        DataFileKind kind = UnknownFile;
        ASSERT_EQ(store.openDataFile(path, kind), CDataOperator::Opened);
    }

    // The values of the file's records with `key` (all for -1), in table
    // order.
    std::vector<QString> valuesInFile(int key) const
    {
        const QString where = key < 0 ? QStringLiteral("1")
                                      : QStringLiteral("%1 = %2").arg(QString::fromUtf8(GetParam().keyExpression)).arg(key);
        return queryRows(path, QStringLiteral("SELECT Value1 FROM DataGrpData WHERE %1 ORDER BY rowid").arg(where));
    }

    TempFolder folder;
    QString path;
    CDataOperator store;
};

TEST_P(RepeatedKeys, EveryRecordIsShownExportedAndEditedAlone)
{
    const RepeatedKeysCase& c = GetParam();
    EXPECT_EQ(store.recordCount, 12);
    EXPECT_EQ(store.pageCount(), c.pages);

    // Each page holds its records in key order, those of one key in table
    // order: the values, which count up in table order, rise within a key.
    std::vector<QString> shown;
    for (int p = 1; p <= c.pages; ++p) {
        ASSERT_EQ(store.readPage(p), CDataOperator::PageRead) << p;
        const auto& records = store.page.records;
        EXPECT_EQ(int(records.size()), std::min(c.rowsPerPage, 12 - (p - 1) * c.rowsPerPage)) << p;
        for (size_t i = 1; i < records.size(); ++i) {
            EXPECT_LE(records[i - 1].key, records[i].key);
            if (records[i - 1].key == records[i].key) {
                EXPECT_LT(records[i - 1].cells[1].toDouble(), records[i].cells[1].toDouble());
            }
        }
        for (const PageRecord& record : records)
            shown.push_back(record.cells[1]);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<QString> all = valuesInFile(-1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(shown, all);

    // The export writes every record.
    const CsvExport::AlarmTextMap noTexts;
    std::ostringstream csv;
    ASSERT_TRUE(CsvExport::exportAll(csv, store, {store.page, store.fileKind, store.shownColumnCount(), noTexts}).ok);
    const std::string text = csv.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 12);

    // On page 1, the second record of the first key: edit it, then delete
    // it; the other records of its key stay as they were.
    ASSERT_EQ(store.readPage(1), CDataOperator::PageRead);
    const int key = store.page.records[0].key;
    ASSERT_EQ(store.page.records[1].key, key);
    const QString chosen = store.page.records[1].cells[1];
    const QString sibling = store.page.records[0].cells[1];
    const std::vector<QString> before = valuesInFile(key);

    ASSERT_EQ(store.updateCell(1, QStringLiteral("Value1"), QStringLiteral("99.5")), CDataOperator::Edited);
    std::vector<QString> expected = before;
    std::replace(expected.begin(), expected.end(), chosen, QStringLiteral("99.5"));
    EXPECT_EQ(valuesInFile(key), expected);
    EXPECT_EQ(store.page.records[1].cells[1], QStringLiteral("99.5"));
    EXPECT_EQ(store.page.records[0].cells[1], sibling);

    ASSERT_EQ(store.deleteRecord(1), CDataOperator::Edited);
    expected.erase(std::find(expected.begin(), expected.end(), QStringLiteral("99.5")));
    EXPECT_EQ(valuesInFile(key), expected);
    EXPECT_EQ(store.recordCount, 11);
    EXPECT_EQ(store.page.records[0].cells[1], sibling);
    EXPECT_EQ(int(store.page.records.size()), c.rowsPerPage - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedKeys, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.index == 0 ? "RecordNoAgain" : "TextKeys"); });

} // namespace
