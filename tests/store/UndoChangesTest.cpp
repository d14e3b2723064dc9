// The change journal and the undo of a window's changes: every kind of
// change comes back exactly, records others wrote meanwhile stay, and a
// record someone else changed since stops the whole undo.
#include "common/TestFiles.h"
#include "store/CChangeJournal.h"
#include "store/CDataOperator.h"
#include "store/UndoChanges.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TableShape {
    const char* name;
    const char* create;
};

const TableShape shapes[] = {
    {"key is the rowid",
     "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, Value1 REAL, Note TEXT)"},
    {"rowid apart from the key", "CREATE TABLE DataGrpData(RecordNo INTEGER, CollectTime TEXT, Value1 REAL, Note TEXT)"},
    {"without rowid",
     "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT, Value1 REAL, Note TEXT) WITHOUT ROWID"},
};

// Five records whose values have types a text round trip would lose: a
// REAL that is no short decimal, an INTEGER in a REAL column's place, NULL,
// a BLOB and text that only looks like a number.
QString makeFile(const TempFolder& folder, const TableShape& shape)
{
    const QString path = folder.path(QStringLiteral("line.db"));
    execSql(path, QString::fromLatin1(shape.create) + QStringLiteral(";"
        "INSERT INTO DataGrpData VALUES(1, '2026-01-01 08:00:00', 0.1, 'a');"
        "INSERT INTO DataGrpData VALUES(2, '2026-01-01 08:00:01', 1.0000000000000002, NULL);"
        "INSERT INTO DataGrpData VALUES(3, '2026-01-01 08:00:02', NULL, x'00ff');"
        "INSERT INTO DataGrpData VALUES(4, '2026-01-01 08:00:03', -7, '007');"
        "INSERT INTO DataGrpData VALUES(5, '2026-01-01 08:00:04', 2.5, 'e');"));
    return path;
}

// Every record with the type of every value, in key order.
std::vector<QString> contents(const QString& path)
{
    return queryRows(path, QStringLiteral(
        "SELECT RecordNo, typeof(CollectTime) || ':' || quote(CollectTime), typeof(Value1) || ':' || "
        "printf('%!.17g', Value1), typeof(Note) || ':' || quote(Note) FROM DataGrpData ORDER BY RecordNo"));
}

// The page position of the record with `key`.
int at(const CDataOperator& store, qint64 key)
{
    return store.page.indexOfKey(key);
}

struct Window {
    CDataOperator store;
    CChangeJournal journal;

    Window(const QString& path, const QString& journalPath)
    {
        store.setRowsPerPage(1000);
        DataFileKind kind = UnknownFile;
        EXPECT_EQ(store.openDataFile(path, kind), CDataOperator::Opened);
        EXPECT_TRUE(journal.create(journalPath, path));
        store.setChangeRecorder(&journal);
    }
    Result undo(QStringList* conflicting = nullptr)
    {
        return undoChanges(store.db.handle(), store.filePath, journal.changes(), conflicting);
    }
};

// Edits through the store as the window makes them: cells, an add, deletes
// of one and of several records, and a cell of the added record.
void editEverything(CDataOperator& store)
{
    ASSERT_EQ(store.updateCell(at(store, 2), QStringLiteral("Value1"), QStringLiteral("42.5")), 0);
    ASSERT_EQ(store.updateCell(at(store, 2), QStringLiteral("Value1"), QStringLiteral("43")), 0);
    // The page holds "43" as typed where a read gives "43.0": still the
    // value the record holds, so the next edit is no conflict.
    ASSERT_EQ(store.updateCell(at(store, 2), QStringLiteral("Value1"), QStringLiteral("44")), 0);
    ASSERT_EQ(store.updateCell(at(store, 1), QStringLiteral("CollectTime"), QStringLiteral("2027-02-03 04:05:06")), 0);
    QStringList added;
    ASSERT_EQ(store.addRecord(added), 0);
    ASSERT_EQ(store.updateCell(at(store, 6), QStringLiteral("Value1"), QStringLiteral("9")), 0);
    ASSERT_EQ(store.deleteRecord(at(store, 3)), 0);
    ASSERT_EQ(store.deleteRecords({at(store, 4), at(store, 1)}), 0);
}

TEST(UndoChanges, EveryKindOfChangeComesBackExactly)
{
    for (const TableShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempFolder folder;
        const QString path = makeFile(folder, shape);
        const std::vector<QString> before = contents(path);
        // Deleted records come back under their own rowids, so the pages
        // (read in rowid order) hold what they held.
        const bool rowids = &shape != &shapes[2];
        const QString rowidOrder = QStringLiteral("SELECT rowid, RecordNo FROM DataGrpData ORDER BY rowid");
        const std::vector<QString> order = rowids ? queryRows(path, rowidOrder) : std::vector<QString>();
        Window window(path, folder.path(QStringLiteral("line.db.journal")));
        editEverything(window.store);
        ASSERT_NE(contents(path), before);

        // What the journal holds on the disk is what the window kept.
        CChangeJournal::Header header;
        std::vector<RecordChange> read;
        ASSERT_TRUE(CChangeJournal::read(window.journal.path(), header, read));
        EXPECT_EQ(read, window.journal.changes());
        EXPECT_EQ(header.dataFile, path);

        ASSERT_TRUE(window.undo());
        EXPECT_EQ(contents(path), before);
        if (rowids) {
            EXPECT_EQ(queryRows(path, rowidOrder), order);
        }
    }
}

TEST(UndoChanges, RecordsOthersWroteStayAndConflictsUndoNothing)
{
    // `others` runs on another connection after the window's edits (a
    // cell of record 2, an added record 6, record 3 deleted). Without a
    // conflict the file ends as before the edits with theirs made to it.
    enum Conflict { Never, Always, WhereKeysAreUnique };
    const struct {
        const char* name;
        const char* others;
        Conflict conflict;
        const char* conflicting; // the key named
    } cases[] = {
        {"records appended and an untouched record changed",
         "INSERT INTO DataGrpData(RecordNo, CollectTime, Value1, Note) VALUES(100, 't', 1, 'w');"
         "UPDATE DataGrpData SET Note = 'theirs' WHERE RecordNo = 5",
         Never, ""},
        {"a changed record changed again", "UPDATE DataGrpData SET Value1 = 7 WHERE RecordNo = 2", Always, "2"},
        {"the added record changed", "UPDATE DataGrpData SET Note = 'x' WHERE RecordNo = 6", Always, "6"},
        {"a changed record deleted (nothing of the change is left)", "DELETE FROM DataGrpData WHERE RecordNo = 2",
         Never, ""},
        // Two records of key 3 are fine in a table that allows them.
        {"a deleted record's key taken",
         "INSERT INTO DataGrpData(RecordNo, CollectTime, Value1, Note) VALUES(3, 'new', 0, 'n')", WhereKeysAreUnique,
         "3"},
    };
    for (const TableShape& shape : shapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ": " + c.name);
            TempFolder folder;
            const QString path = makeFile(folder, shape);
            const std::vector<QString> before = contents(path);
            Window window(path, folder.path(QStringLiteral("line.db.journal")));
            ASSERT_EQ(window.store.updateCell(at(window.store, 2), QStringLiteral("Value1"), QStringLiteral("42.5")), 0);
            QStringList added;
            ASSERT_EQ(window.store.addRecord(added), 0);
            ASSERT_EQ(window.store.deleteRecord(at(window.store, 3)), 0);
            execSql(path, QString::fromLatin1(c.others));
            const std::vector<QString> afterOthers = contents(path);

            QStringList conflicting;
            const Result undone = window.undo(&conflicting);
            const bool uniqueKeys = &shape != &shapes[1];
            if (c.conflict == Always || (c.conflict == WhereKeysAreUnique && uniqueKeys)) {
                EXPECT_EQ(undone.code, ResultCode::Conflict);
                EXPECT_EQ(conflicting, QStringList{QString::fromLatin1(c.conflicting)});
                EXPECT_EQ(contents(path), afterOthers);
                continue;
            }
            ASSERT_TRUE(undone) << undone.cause.toStdString();
            // Theirs stays; ours is gone: the file is as before with their
            // changes made to it.
            TempFolder expectedFolder;
            const QString expected = makeFile(expectedFolder, shape);
            execSql(expected, QString::fromLatin1(c.others));
            EXPECT_EQ(contents(path), contents(expected));
        }
    }
}

TEST(UndoChanges, DeletedLastRecordComesBackBesideTheRecordThatTookItsRowid)
{
    // An appending writer gives its next record the rowid of a deleted
    // last record. The deleted record comes back all the same, under a new
    // rowid, and the cell edited before the delete goes back with it.
    TempFolder folder;
    const QString path = makeFile(folder, shapes[1]);
    Window window(path, folder.path(QStringLiteral("line.db.journal")));
    ASSERT_EQ(window.store.updateCell(at(window.store, 5), QStringLiteral("Note"), QStringLiteral("1")), 0);
    ASSERT_EQ(window.store.deleteRecord(at(window.store, 5)), 0);
    execSql(path, QStringLiteral("INSERT INTO DataGrpData VALUES(6, 'appended', 0, 'w')"));
    ASSERT_EQ(queryRows(path, QStringLiteral("SELECT rowid FROM DataGrpData WHERE RecordNo = 6")),
              std::vector<QString>{QStringLiteral("5")});
    ASSERT_TRUE(window.undo());
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT RecordNo, Note FROM DataGrpData WHERE RecordNo >= 5 ORDER BY RecordNo")),
              (std::vector<QString>{QStringLiteral("5|e"), QStringLiteral("6|w")}));
}

TEST(UndoChanges, ChangesTheFileNeverTookArePassedOver)
{
    // The program died between writing the journal and the COMMIT: the
    // record still holds the old value, and the undo leaves it.
    TempFolder folder;
    const QString path = makeFile(folder, shapes[0]);
    const std::vector<QString> before = contents(path);
    RecordChange update;
    update.kind = RecordChange::Updated;
    update.table = QStringLiteral("DataGrpData");
    update.where = {{QStringLiteral("rowid"), StoredValue::ofInteger(2)}};
    update.whereIsRowid = true;
    update.key = StoredValue::ofInteger(2);
    update.columns = QStringList{QStringLiteral("Value1")};
    StoredValue old;
    old.type = SQLITE_FLOAT;
    old.real = 1.0000000000000002;
    update.before = {old};
    update.after = {StoredValue::ofText(QStringLiteral("42"))};
    RecordChange add = update;
    add.kind = RecordChange::Added;
    add.where = {{QStringLiteral("rowid"), StoredValue::ofInteger(9)}};
    add.columns = QStringList{QStringLiteral("RecordNo")};
    add.before.clear();
    add.after = {StoredValue::ofInteger(9)};
    CppSQLite3DB db;
    db.open(path);
    EXPECT_TRUE(undoChanges(db.handle(), path, {update, add}));
    EXPECT_EQ(contents(path), before);
}

TEST(UndoChanges, AChangeTheJournalCannotKeepIsNotMade)
{
    struct Refusing : ChangeRecorder {
        bool record(const std::vector<RecordChange>&) override { return false; }
        void forget() override {}
    } refusing;
    TempFolder folder;
    const QString path = makeFile(folder, shapes[1]);
    const std::vector<QString> before = contents(path);
    CDataOperator store;
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), CDataOperator::Opened);
    store.setChangeRecorder(&refusing);
    QStringList added;
    EXPECT_EQ(store.updateCell(0, QStringLiteral("Value1"), QStringLiteral("1")), CDataOperator::NotRecorded);
    EXPECT_EQ(store.addRecord(added), CDataOperator::NotRecorded);
    EXPECT_EQ(store.deleteRecord(0), CDataOperator::NotRecorded);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(store.page.records.size(), 5u);
}

TEST(UndoChanges, AnEditOfARecordChangedUnderThePageIsRefused)
{
    TempFolder folder;
    const QString path = makeFile(folder, shapes[1]);
    Window window(path, folder.path(QStringLiteral("line.db.journal")));
    execSql(path, QStringLiteral("UPDATE DataGrpData SET Value1 = 8 WHERE RecordNo = 2;"
                                 "DELETE FROM DataGrpData WHERE RecordNo = 3"));
    const std::vector<QString> changed = contents(path);
    EXPECT_EQ(window.store.updateCell(at(window.store, 2), QStringLiteral("Value1"), QStringLiteral("5")),
              CDataOperator::Changed);
    EXPECT_EQ(window.store.updateCell(at(window.store, 3), QStringLiteral("Value1"), QStringLiteral("5")),
              CDataOperator::NoSuchRecord);
    // A cell of the same record the page still shows right edits.
    EXPECT_EQ(window.store.updateCell(at(window.store, 2), QStringLiteral("Note"), QStringLiteral("5")),
              CDataOperator::Edited);
    EXPECT_EQ(window.journal.changes().size(), 1u);
    EXPECT_NE(contents(path), changed);
}

TEST(ChangeJournal, ALineCutShortIsLeftOutAndABrokenOneRefused)
{
    TempFolder folder;
    const QString path = makeFile(folder, shapes[0]);
    const QString journalPath = folder.path(QStringLiteral("line.db.journal"));
    {
        Window window(path, journalPath);
        ASSERT_EQ(window.store.updateCell(0, QStringLiteral("Value1"), QStringLiteral("3")), 0);
        ASSERT_EQ(window.store.updateCell(1, QStringLiteral("Value1"), QStringLiteral("4")), 0);
    }
    const QByteArray whole = readAll(journalPath);
    const struct {
        const char* name;
        QByteArray content;
        bool readable;
        size_t changes;
    } cases[] = {
        {"whole", whole, true, 2},
        {"last line cut short", whole.left(whole.size() - 7), true, 1},
        {"a line in the middle broken", whole.left(whole.indexOf('\n') + 3) + "}\n" + whole.mid(whole.indexOf('\n') + 3),
         false, 0},
        {"no header", whole.mid(whole.indexOf('\n') + 1), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(journalPath, c.content);
        CChangeJournal::Header header;
        std::vector<RecordChange> changes;
        const Result read = CChangeJournal::read(journalPath, header, changes);
        EXPECT_EQ(bool(read), c.readable) << read.cause.toStdString();
        if (c.readable) {
            EXPECT_EQ(changes.size(), c.changes);
        }
    }
}

} // namespace
