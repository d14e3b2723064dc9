// The kept pass (CKeptPass): a file that changed is never answered from what
// was learned before, one that grew by appends has only its new records
// read, a damaged or foreign cache file is ignored and replaced, and the
// cache stays within its bound. The test runner's cache folder is a
// temporary one (tests/common).
#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/CKeptPass.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <functional>

namespace {

// The sample files' source, as TrendSource::of gives it, made by hand:
// opening the file in the store would already bring its kept pass up to
// date (the open takes its record count from it), and these tests watch
// what CKeptPass itself reads.
TrendSource sourceOf(const QString& path)
{
    TrendSource source;
    source.path = path;
    source.table = QStringLiteral("DataGrpData");
    source.rowid = QStringLiteral("rowid");
    source.keyColumn = QStringLiteral("RecordNo");
    source.timeColumn = QStringLiteral("CollectTime");
    source.valueColumns = QStringList{"Value1", "Value2", "Value3", "Value4"};
    return source;
}

// What a reader of the file does: the kept pass when there is a valid one,
// else the pass, kept for the next time.
struct Opened {
    CKeptPass::Restored restored = CKeptPass::Restored::None;
    CTrendBuckets buckets;
    qint64 recordsRead = 0;
};

Opened openWithCache(const QString& path, int wanted)
{
    const TrendSource source = sourceOf(path);
    CKeptPass kept(source, wanted);
    Opened opened;
    opened.restored = kept.restore(source.valueColumns);
    if (opened.restored != CKeptPass::Restored::None) {
        opened.recordsRead = kept.recordsRead();
        opened.buckets = kept.takeBuckets();
        return opened;
    }
    const std::optional<FileIdentity> before = kept.identityNow();
    CTrendScan scan(source);
    EXPECT_EQ(scan.run(wanted, 0), CTrendScan::Scanned) << scan.errorText().toStdString();
    EXPECT_TRUE(kept.keep(scan, before));
    opened.recordsRead = scan.recordsRead();
    opened.buckets = scan.takeBuckets();
    return opened;
}

// Each bucket as SQLite finds the records of its range of rowids: count,
// first key and time, lowest and highest of the first value column.
std::vector<QString> rangesOf(const QString& path, const CTrendBuckets& buckets)
{
    std::vector<QString> rows;
    for (int b = 0; b < buckets.bucketCount(); ++b) {
        const qint64 from = b == 0 ? std::numeric_limits<qint64>::min() : buckets.bucket(b).startRowid;
        const qint64 to = b + 1 < buckets.bucketCount() ? buckets.bucket(b + 1).startRowid - 1
                                                        : std::numeric_limits<qint64>::max();
        const std::vector<QString> row = queryRows(
            path, QStringLiteral("SELECT count(*), min(coalesce(CAST(Value1 AS REAL), 0.0)),"
                                 " max(coalesce(CAST(Value1 AS REAL), 0.0)),"
                                 " (SELECT RecordNo || '|' || CollectTime FROM DataGrpData WHERE rowid >= %1"
                                 " ORDER BY rowid LIMIT 1) FROM DataGrpData WHERE rowid BETWEEN %1 AND %2")
                      .arg(from)
                      .arg(to));
        rows.push_back(row.front());
    }
    return rows;
}

std::vector<QString> bucketsAsRanges(const CTrendBuckets& buckets)
{
    std::vector<QString> rows;
    for (int b = 0; b < buckets.bucketCount(); ++b) {
        const CTrendBuckets::Bucket& bucket = buckets.bucket(b);
        rows.push_back(QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(bucket.records)
                           .arg(CTrendBuckets::valueText(buckets.low(b, 0)), CTrendBuckets::valueText(buckets.high(b, 0)))
                           .arg(bucket.firstKey)
                           .arg(bucket.firstTime.text()));
    }
    return rows;
}

// Whether the buckets tell the truth about the file as it is now, as a
// fresh pass over it would.
void expectTrueOf(const QString& path, const CTrendBuckets& buckets, const char* name)
{
    EXPECT_EQ(bucketsAsRanges(buckets), rangesOf(path, buckets)) << name;
    CTrendScan fresh(sourceOf(path));
    ASSERT_EQ(fresh.run(2000, 0), CTrendScan::Scanned);
    EXPECT_EQ(buckets.recordCount(), fresh.buckets().recordCount()) << name;
    EXPECT_EQ(buckets.timesOrdered(), fresh.buckets().timesOrdered()) << name;
}

QString sampleFile(const TempFolder& t, const QString& name, int rows, int firstKey = 1)
{
    SampleOptions o;
    o.rows = rows;
    o.firstKey = firstKey;
    const QString path = t.path(name);
    EXPECT_EQ(writeSampleFile(path, o), 0);
    return path;
}

// Rows with keys from..to, times one second apart from `time`.
QString appendSql(int from, int to, const char* time = "2026-01-01 10:00:00")
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)"
                          " INSERT INTO DataGrpData SELECT i, datetime('%3', '+' || (i - %1) || ' seconds'),"
                          " i % 97, i, i, i FROM n")
        .arg(from)
        .arg(to)
        .arg(QLatin1String(time));
}

// A connection that stays open, so a WAL-mode file keeps its -wal.
struct Held {
    sqlite3* db = nullptr;
    explicit Held(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 60000);
    }
    ~Held() { sqlite3_close(db); }
    void exec(const QString& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
};

QStringList keptFiles()
{
    return QDir(CKeptPass::folder()).entryList({QStringLiteral("*.pass")}, QDir::Files);
}

} // namespace

// Every change a file can go through between two runs: what the second run
// takes from the kept pass must be what a fresh pass finds. 1000 records in
// buckets of 20, so an edit can fall between two buckets' first records.
TEST(KeptPass, ChangedFileIsNeverAnsweredFromOldKnowledge)
{
    using R = CKeptPass::Restored;
    const struct {
        const char* name;
        std::function<void(const QString& path, const TempFolder& t, Held* wal)> change;
        R restored;
        bool walMode = false;
    } cases[] = {
        {"unchanged", [](const QString&, const TempFolder&, Held*) {}, R::Exact},
        {"rewritten with other records, same size",
         [](const QString& path, const TempFolder& t, Held*) {
             const QString other = sampleFile(t, "other.db", 1000, 5001);
             writeAll(path, readAll(other)); // same inode, new content
         },
         R::None},
        {"a row edited in place",
         [](const QString& path, const TempFolder&, Held*) {
             execSql(path, "UPDATE DataGrpData SET Value1 = 7777 WHERE RecordNo = 515");
         },
         R::None},
        {"a row edited and its file's time put back",
         [](const QString& path, const TempFolder&, Held*) {
             struct stat before {};
             ::stat(QFile::encodeName(path).constData(), &before);
             execSql(path, "UPDATE DataGrpData SET Value1 = 7777 WHERE RecordNo = 515");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
         },
         R::None},
        {"a bucket's first row deleted, rows appended",
         [](const QString& path, const TempFolder&, Held*) {
             execSql(path, "DELETE FROM DataGrpData WHERE RecordNo = 21;" + appendSql(1001, 1100));
         },
         R::None},
        {"the last row changed, rows appended",
         [](const QString& path, const TempFolder&, Held*) {
             execSql(path, "UPDATE DataGrpData SET CollectTime = '2026-01-01 09:00:00' WHERE RecordNo = 1000;"
                           + appendSql(1001, 1100));
         },
         R::None},
        {"rows appended in order",
         [](const QString& path, const TempFolder&, Held*) { execSql(path, appendSql(1001, 1100)); }, R::Grown},
        {"an out-of-order row appended",
         [](const QString& path, const TempFolder&, Held*) {
             execSql(path, "INSERT INTO DataGrpData VALUES (1001, '2026-01-01 07:00:00', 1, 2, 3, 4)");
         },
         R::Grown},
        {"a -wal grown by an edit",
         [](const QString&, const TempFolder&, Held* wal) {
             wal->exec("UPDATE DataGrpData SET Value1 = 7777 WHERE RecordNo = 515");
         },
         R::None, true},
        {"a -wal grown by appends",
         [](const QString&, const TempFolder&, Held* wal) { wal->exec(appendSql(1001, 1100)); }, R::Grown, true},
    };
    for (const auto& c : cases) {
        CKeptPass::clear();
        TempFolder t;
        const QString path = sampleFile(t, "line.db", 1000);
        std::optional<Held> wal;
        if (c.walMode) {
            wal.emplace(path);
            wal->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
            wal->exec("UPDATE DataGrpData SET Value2 = 1 WHERE RecordNo = 1");
        }
        const Opened first = openWithCache(path, 50);
        ASSERT_EQ(first.restored, CKeptPass::Restored::None) << c.name;
        c.change(path, t, wal ? &*wal : nullptr);
        const Opened second = openWithCache(path, 50);
        EXPECT_EQ(second.restored, c.restored) << c.name;
        expectTrueOf(path, second.buckets, c.name);
        // What the second run kept serves the third as it is.
        EXPECT_EQ(openWithCache(path, 50).restored, R::Exact) << c.name;
    }
    CKeptPass::clear();
}

TEST(KeptPass, AppendedFileReadsOnlyItsTail)
{
    TempFolder t;
    const QString path = sampleFile(t, "line.db", 10000);
    const Opened first = openWithCache(path, 100);
    EXPECT_EQ(first.recordsRead, 10000);
    ASSERT_EQ(keptFiles().size(), 1);
    // Nothing is written beside the data file.
    EXPECT_EQ(QDir(t.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("line.db")});

    execSql(path, appendSql(10001, 11000));
    const Opened grown = openWithCache(path, 100);
    EXPECT_EQ(grown.restored, CKeptPass::Restored::Grown);
    EXPECT_EQ(grown.recordsRead, 1000);
    EXPECT_EQ(grown.buckets.recordCount(), 11000);
    expectTrueOf(path, grown.buckets, "appended");
    const Opened again = openWithCache(path, 100);
    EXPECT_EQ(again.restored, CKeptPass::Restored::Exact);
    EXPECT_EQ(again.recordsRead, 0);

    // A file that grows to many times what its buckets were laid out for
    // keeps about as many buckets as a fresh pass would give it.
    execSql(path, appendSql(11001, 60000));
    const Opened large = openWithCache(path, 100);
    EXPECT_EQ(large.restored, CKeptPass::Restored::Grown);
    EXPECT_EQ(large.recordsRead, 49000);
    EXPECT_LE(large.buckets.bucketCount(), 200);
    EXPECT_GE(large.buckets.bucketCount(), 100);
    expectTrueOf(path, large.buckets, "grown many times");
    EXPECT_EQ(keptFiles().size(), 1);

    // The store's open takes the number of records from the kept pass,
    // brought up to date by the same tail read.
    execSql(path, appendSql(60001, 60500));
    CDataOperator store;
    DataFileKind kind = UnknownFile;
    ASSERT_EQ(store.openDataFile(path, kind), 0);
    EXPECT_EQ(store.recordCount, 60500);
    const Opened afterOpen = openWithCache(path, 100);
    EXPECT_EQ(afterOpen.restored, CKeptPass::Restored::Exact);
    EXPECT_EQ(afterOpen.buckets.recordCount(), 60500);
    CKeptPass::clear();
}

TEST(KeptPass, DamagedCacheFileIsIgnoredAndReplaced)
{
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
    } cases[] = {
        {"a byte flipped", [](QByteArray kept) { kept[kept.size() / 2] = char(kept[kept.size() / 2] ^ 0x20); return kept; }},
        {"cut short", [](const QByteArray& kept) { return kept.left(kept.size() / 3); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"another program's file", [](const QByteArray&) { return QByteArray("not a kept pass\n").repeated(100); }},
    };
    for (const auto& c : cases) {
        TempFolder t;
        const QString path = sampleFile(t, "line.db", 1000);
        const Opened first = openWithCache(path, 50);
        const QStringList files = keptFiles();
        ASSERT_EQ(files.size(), 1);
        const QString entry = QDir(CKeptPass::folder()).filePath(files.front());
        writeAll(entry, c.damage(readAll(entry)));

        const Opened damaged = openWithCache(path, 50);
        EXPECT_EQ(damaged.restored, CKeptPass::Restored::None) << c.name;
        EXPECT_EQ(bucketsAsRanges(damaged.buckets), bucketsAsRanges(first.buckets)) << c.name;
        EXPECT_EQ(openWithCache(path, 50).restored, CKeptPass::Restored::Exact) << c.name;
        CKeptPass::clear();
    }
}

TEST(KeptPass, SizeBoundRemovesThePassesUsedLongestAgo)
{
    TempFolder t;
    QStringList paths;
    for (int f = 0; f < 5; ++f)
        paths << sampleFile(t, QStringLiteral("line%1.db").arg(f), 2000);
    for (const QString& path : paths)
        openWithCache(path, 500);
    const QFileInfoList entries = QDir(CKeptPass::folder()).entryInfoList({QStringLiteral("*.pass")}, QDir::Files);
    ASSERT_EQ(entries.size(), 5);
    // Ages a minute apart, all in the past; then the first file is opened
    // again, which makes its pass the one used last.
    qint64 entrySize = 0;
    for (int e = 0; e < entries.size(); ++e) {
        entrySize = std::max(entrySize, entries[e].size());
        const QByteArray name = QFile::encodeName(entries[e].filePath());
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600 + e * 60, 0}};
        ::utimensat(AT_FDCWD, name.constData(), times, 0);
    }
    {
        const TrendSource source = sourceOf(paths[0]);
        CKeptPass kept(source, 500);
        ASSERT_EQ(kept.restore(source.valueColumns), CKeptPass::Restored::Exact);
    }

    CKeptPass::trim(3 * entrySize);
    qint64 total = 0;
    for (const QFileInfo& entry : QDir(CKeptPass::folder()).entryInfoList({QStringLiteral("*.pass")}, QDir::Files))
        total += entry.size();
    EXPECT_LE(total, 3 * entrySize);
    EXPECT_EQ(keptFiles().size(), 3);
    EXPECT_EQ(openWithCache(paths[0], 500).restored, CKeptPass::Restored::Exact);

    EXPECT_TRUE(CKeptPass::clear());
    EXPECT_TRUE(keptFiles().isEmpty());
}
