/*
 * Checks CDataOperator's record edits (addRecord, deleteRecord, updateCell) against what SQLite
 * then holds in the file and what the store's page shows. Each test writes a sample file or builds
 * one with SQL in a temporary folder, opens it with open(), edits, then reads back through
 * queryRows and cellsOf. Edits report 0 on success and a negative code on refusal: -1 where no
 * record is at the position or the table is empty, -3 for the Operator column of an alarm file.
 * The last test shows that read-only files and a write lock held by another connection leave the
 * file's bytes unchanged.
 */
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString sample(const TempFolder& t, const QString& name, SampleOptions o = {})
{
    const QString path = t.path(name);
    // A failed write is recorded but the path is still returned.
    EXPECT_EQ(writeSampleFile(path, o), 0);
    return path;
}

// ASSERT_EQ in a void helper only returns from the helper, so the calling test goes on after a
// failed open; pages of 1000 rows hold every record of the small files used here.
void open(CDataOperator& store, const QString& path)
{
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), 0);
}

// Close enough to "now" that the record was written by this call.
bool isNow(const QString& timeText)
{
    // Only the first 19 characters are parsed, so a ".000" fraction does not stop it; both times
    // are local and may differ by up to 5 seconds either way.
    const QDateTime t = QDateTime::fromString(timeText.left(19), "yyyy-MM-dd HH:mm:ss");
    return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTime())) <= 5;
}

} // namespace

TEST(RecordEditing, AddWritesDefaultsAndNow)
{
    const struct {
        const char* name;
        bool ullTime;
        bool numeric;
    } cases[] = {{"text", false, false}, {"ulltime", true, false}, {"numeric", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        SampleOptions o;
        o.rows = 5;
        o.valueColumns = 2;
        o.ullTime = c.ullTime;
        o.numericTime = c.numeric;
        const QString path = sample(t, "f.db", o);
        CDataOperator store;
        open(store, path);
        QStringList row;
        ASSERT_EQ(store.addRecord(row), 0);
        // Two value columns give four cells: key, time and two values; after keys 1 to 5 the new
        // key is 6.
        ASSERT_EQ(row.size(), 4);
        EXPECT_EQ(row[0], "6");
        EXPECT_TRUE(isNow(row[1])) << row[1].toStdString();
        // Only the numeric-time file shows a ".000" fraction in the returned time.
        EXPECT_EQ(row[1].endsWith(".000"), c.numeric);
        EXPECT_EQ(row.mid(2), (QStringList{"0", "0"}));

        const QString stored = queryRows(path, "SELECT * FROM DataGrpData WHERE RecordNo = 6").front();
        const QStringList cells = stored.split(u'|');
        if (c.ullTime) {
            // The extra column ahead of the time is written as 0.
            EXPECT_EQ(cells[1], "0");
        }
        // In the ull file the time sits one column later; a numeric file stores timeTextToMs of
        // the shown text, a text file the text itself.
        const QString time = cells[c.ullTime ? 2 : 1];
        EXPECT_EQ(time, c.numeric ? CDataOperator::timeTextToMs(row[1]) : row[1]);
        // The count follows, and the page held (the last) shows the record.
        EXPECT_EQ(store.recordCount, 6);
        EXPECT_EQ(cellsOf(store.page, 6), row.mid(1));
    }
}

// Keys of extracted and imported files are TEXT: the next key after '9' and
// '10' is 11, not 10 again.
TEST(RecordEditing, AddAfterTextKeysTakesLargestNumber)
{
    TempFolder t;
    const QString path = t.path("text.db");
    execSql(path, "CREATE TABLE DataGrpData(k TEXT, CollectTime TEXT, v TEXT);"
                  "INSERT INTO DataGrpData VALUES('9', '2026-01-01 00:00:00', '1'), ('10', '2026-01-01 00:00:01', '2');");
    CDataOperator store;
    open(store, path);
    QStringList row;
    ASSERT_EQ(store.addRecord(row), 0);
    EXPECT_EQ(row.front(), "11");
}

TEST(RecordEditing, DeleteAndAddResults)
{
    TempFolder t;
    SampleOptions o;
    o.rows = 2;
    const QString path = sample(t, "d.db", o);
    CDataOperator store;
    open(store, path);
    // deleteRecord takes a position on the page, not a key: position 0 is the record with key 1.
    EXPECT_EQ(store.deleteRecord(77), -1) << "no record at that position";
    EXPECT_EQ(store.deleteRecord(0), 0);
    EXPECT_FALSE(hasKey(store.page, 1));
    EXPECT_EQ(store.recordCount, 1);
    // The record with key 2 has moved up to position 0.
    EXPECT_EQ(store.deleteRecord(0), 0);
    EXPECT_EQ(store.recordCount, 0);
    QStringList row;
    // With no records left, adding and updating both give -1.
    EXPECT_EQ(store.addRecord(row), -1) << "add to an emptied table";
    EXPECT_EQ(store.updateCell(0, "Value1", "3"), -1);
}

TEST(RecordEditing, UpdateCellStoresMillisecondFractions)
{
    TempFolder t;
    SampleOptions o;
    o.rows = 3;
    o.numericTime = true;
    const QString path = sample(t, "n.db", o);
    CDataOperator store;
    open(store, path);
    // The whole second in milliseconds ends in "000"; each case replaces those three digits with
    // the fraction padded to three: ".4" gives 400, ".12" gives 120, none gives 000.
    const QString second = CDataOperator::timeTextToMs("2026-02-03 04:05:06");
    const struct {
        const char* text;
        const char* lastDigits;
    } cases[] = {{"2026-02-03 04:05:06.456", "456"}, {"2026-02-03 04:05:06.4", "400"},
                 {"2026-02-03 04:05:06.12", "120"}, {"2026-02-03 04:05:06", "000"}};
    for (const auto& c : cases) {
        ASSERT_EQ(store.updateCell(1, "CollectTime", c.text), 0);
        const QString stored = queryRows(path, "SELECT CollectTime FROM DataGrpData WHERE RecordNo = 2").front();
        EXPECT_EQ(stored, second.left(second.size() - 3) + c.lastDigits) << c.text;
        EXPECT_EQ(cellsOf(store.page, 2).value(0), QString::fromUtf8(c.text)) << "page shows the text as given";
    }
    // A value column stores the text as given.
    EXPECT_EQ(store.updateCell(1, "Value1", "12.5"), 0);
    EXPECT_EQ(queryRows(path, "SELECT Value1 FROM DataGrpData WHERE RecordNo = 2").front(), "12.5");
}

TEST(RecordEditing, UpdateOfSideColumnFails)
{
    TempFolder t;
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = 4;
    const QString path = sample(t, "a.db", o);
    CDataOperator store;
    open(store, path);
    // Refused with -3, and cell 7 of record 1 still reads "admin".
    EXPECT_EQ(store.updateCell(0, "Operator", "x"), -3);
    EXPECT_EQ(cellsOf(store.page, 1).value(7), "admin");
}

// Table and column names with quotes and blanks, values with quotes.
TEST(RecordEditing, OddNamesAndValues)
{
    TempFolder t;
    const QString path = t.path("odd.db");
    // Brackets quote both names; the table name holds double quotes and the column a single quote,
    // and the value written holds one too.
    execSql(path, "CREATE TABLE [my \"data\" table]([rec no] INTEGER PRIMARY KEY, CollectTime TEXT, [it's] TEXT);"
                  "INSERT INTO [my \"data\" table] VALUES(1, '2026-01-01 00:00:00', 'a');");
    CDataOperator store;
    open(store, path);
    EXPECT_EQ(store.tableName, "my \"data\" table");
    EXPECT_EQ(store.updateCell(0, "it's", "o'clock"), 0);
    QStringList row;
    EXPECT_EQ(store.addRecord(row), 0);
    EXPECT_EQ(store.deleteRecord(0), 0);
    // The edited record 1 was deleted at position 0, so only the added one, key 2, remains.
    EXPECT_EQ(queryRows(path, "SELECT * FROM [my \"data\" table]"), (std::vector<QString>{"2|0|0"}));
    EXPECT_EQ(store.readPage(1), 0);
}

TEST(RecordEditing, ReadOnlyAndLockedFilesRefuseEdits)
{
    TempFolder t;
    SampleOptions o;
    o.rows = 3;
    const QString path = sample(t, "ro.db", o);
    const QByteArray before = readAll(path);

    // A file the user may not write: chmod where it binds (not for root),
    // and SQLite's own read-only switch, which binds for everyone.
    for (const bool queryOnly : {false, true}) {
        // Root is not held back by permission bits, so the chmod pass is skipped there.
        if (!queryOnly && geteuid() == 0)
            continue;
        if (!queryOnly)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        CDataOperator store;
        open(store, path);
        // Set on the store's own connection, so only its edits are refused.
        if (queryOnly)
            store.db.execUpdate("PRAGMA query_only = ON");
        QStringList row;
        EXPECT_LT(store.addRecord(row), 0);
        EXPECT_LT(store.deleteRecord(0), 0);
        EXPECT_LT(store.updateCell(0, "Value1", "5"), 0);
        // After the refused edits the page still holds record 1, and its value matches the file.
        EXPECT_TRUE(hasKey(store.page, 1));
        EXPECT_EQ(cellsOf(store.page, 1).value(1), queryRows(path, "SELECT Value1 FROM DataGrpData WHERE RecordNo = 1").front());
        store.closeDataFile();
        EXPECT_EQ(readAll(path), before);
        // Write permission is restored so the next pass starts from a writable file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Another process holds the write lock: the edit waits out the busy
    // timeout and is refused.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    CDataOperator store;
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    // Opening reads: an exclusive lock blocks that too.
    sqlite3_exec(other, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // An IMMEDIATE transaction lets the open read while still keeping the write lock from the
    // store.
    ASSERT_EQ(store.openDataFile(path, kind), 0);
    // Each refused edit waits about 200 ms before giving up.
    store.db.setBusyTimeout(200);
    QStringList row;
    EXPECT_LT(store.addRecord(row), 0);
    EXPECT_LT(store.updateCell(0, "Value1", "5"), 0);
    EXPECT_LT(store.deleteRecord(0), 0);
    // The other connection's transaction ends without writing before the file's bytes are
    // compared.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store.closeDataFile();
    EXPECT_EQ(readAll(path), before);
}
