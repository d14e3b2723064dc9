/*
 * Keeps the overview buckets of a full pass over a sample file in a cache folder, so a later
 * opening of the same file can take them back instead of reading it all. An entry's name is a hash
 * of the file's device and inode with a schema key. Its content is magic, format version, that
 * key, the file's FileIdentity, the buckets and the last record read, followed by a SHA-256 of
 * everything before it. entryPath must run before write or read, because it sets entryKey, which
 * write stores and read requires. restore either returns the kept buckets unchanged, or, once
 * probes show the file has only grown by appends, scans just the tail and writes the result back.
 */
#include "store/CKeptPass.h"

#include "store/CDataOperator.h"
#include "util/NewFile.h"
#include "util/RunFolders.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace {

// Every entry starts with these bytes, and read refuses a file that does not begin with them.
constexpr char magic[8] = {'V', 'T', 'R', 'L', 'P', 'A', 'S', 'S'};
// Raised whenever the layout below changes: an older file is then foreign.
constexpr quint32 formatVersion = 1;
// The checksum sits at the very end of the entry and covers everything before it.
constexpr int checksumBytes = 32; // SHA-256
// A kept pass of 2000 buckets of a few hundred columns is a few megabytes;
// a file far beyond that is not one of ours.
constexpr qint64 largestEntry = qint64(256) * 1024 * 1024;
// Upper bounds on the counts that read checks before it resizes anything, so a damaged count
// cannot request a huge allocation.
constexpr quint32 mostBuckets = 50'000'000;
constexpr int mostColumns = 100'000;
const QString entrySuffix = QStringLiteral(".pass");

// Example: 2 seconds and 5 nanoseconds gives 2000000005.
qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Writes the kind as one byte, then integer, real and bytes. readTime reads them back in exactly
// this order.
void writeTime(QDataStream& out, const SqlTimeValue& time)
{
    out << quint8(time.kind) << time.integer << time.real
        << QByteArray(time.bytes.data(), qsizetype(time.bytes.size()));
}

// A kind numbered above Blob is refused. A stream error here is not checked; the caller finds it
// in the stream's status.
bool readTime(QDataStream& in, SqlTimeValue& time)
{
    quint8 kind = 0;
    QByteArray bytes;
    in >> kind >> time.integer >> time.real >> bytes;
    if (kind > SqlTimeValue::Blob)
        return false;
    time.kind = SqlTimeValue::Kind(kind);
    time.bytes.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

// Besides compare finding the two equal, the storage kind must also match, so values of different
// kinds never count as the same time.
bool sameTime(const SqlTimeValue& a, const SqlTimeValue& b)
{
    return a.kind == b.kind && SqlTimeValue::compare(a, b) == 0;
}

// The first record at or after `rowid`: its rowid, key and time as the
// scan reads them.
struct Probe {
    // If preparing fails, statement is null, and both holds and anyFrom then answer false, which
    // makes restore give up.
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;

    Probe(sqlite3* db, const TrendSource& source) : db(db)
    {
        const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 >= ?1 ORDER BY %1 LIMIT 1")
                                .arg(source.rowid, quoteIdentifier(source.keyColumn),
                                     quoteIdentifier(source.timeColumn), quoteIdentifier(source.table));
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~Probe() { sqlite3_finalize(statement); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Whether the first record at or after `rowid` is `rowid` itself with
    // that key and time.
    bool holds(qint64 rowid, qint64 key, const SqlTimeValue& time)
    {
        if (!statement)
            return false;
        // The statement is reset before binding and again after stepping, so it keeps no read open
        // between probes.
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, rowid);
        bool same = false;
        // Taking the first rowid at or after the given one and requiring it to be equal proves
        // that the record still exists and is not some other record that came after a deletion.
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int64(statement, 0) == rowid
            && sqlite3_column_int64(statement, 1) == key) {
            found.take(statement, 2);
            same = sameTime(found, time);
        }
        sqlite3_reset(statement);
        return same;
    }
    // Whether any record has a rowid at or after `rowid`.
    bool anyFrom(qint64 rowid)
    {
        if (!statement)
            return false;
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, rowid);
        const bool any = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_reset(statement);
        return any;
    }

    SqlTimeValue found;
};

} // namespace

// Returns nothing when the file cannot be stat'ed.
std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = quint64(file.st_dev);
    identity.inode = quint64(file.st_ino);
    identity.size = qint64(file.st_size);
    identity.modifiedNs = nanoseconds(file.st_mtim);
    identity.changedNs = nanoseconds(file.st_ctim);
    struct stat wal {};
    // A write-ahead log counts only if it exists and is non-empty. Otherwise walSize and
    // walModifiedNs keep their initial values.
    if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &wal) == 0 && wal.st_size > 0) {
        identity.walSize = qint64(wal.st_size);
        identity.walModifiedNs = nanoseconds(wal.st_mtim);
    }
    return identity;
}

// What read decodes from an entry. wanted and freshLayout record the state in which the buckets
// were kept.
struct CKeptPass::Kept {
    FileIdentity identity;
    bool freshLayout = false;
    int wanted = 0;
    CTrendBuckets buckets;
    CTrendScan::LastRecord last;
};

// wanted is at least 1: 0 or a negative value becomes 1.
CKeptPass::CKeptPass(TrendSource source, int wanted) : source(std::move(source)), wanted(std::max(1, wanted))
{
}

QString CKeptPass::folder()
{
    return QDir(XdgFolders::fromEnvironment().cache).filePath(QStringLiteral("vantrel/passes"));
}

// Returns an empty key when the table has no entry in sqlite_master, and then no cache entry is
// used. The 0x1f separator stops neighbouring fields from running into each other.
QString CKeptPass::schemaKey(sqlite3* db) const
{
    sqlite3_stmt* statement = nullptr;
    QString schema;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &statement,
                           nullptr)
        == SQLITE_OK) {
        const QByteArray table = source.table.toUtf8();
        sqlite3_bind_text(statement, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            schema = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    if (schema.isEmpty())
        return QString();
    // Everything that decides what the pass reads: the table and its
    // columns, and which of them the overview takes for rowid, key and time.
    return QStringList{source.table, source.rowid, source.keyColumn, source.timeColumn,
                       source.millisecondTimes ? QStringLiteral("ms") : QStringLiteral("text"), schema}
        .join(QChar(0x1f));
}

// entryKey is cleared first, so after any failure it is empty and write refuses to write. The name
// covers only device, inode and key, so the same entry is overwritten as the file grows.
QString CKeptPass::entryPath() const
{
    entryKey.clear();
    const std::optional<FileIdentity> identity = FileIdentity::of(source.path);
    if (!identity)
        return QString();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(source.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS);
        entryKey = schemaKey(db);
    }
    sqlite3_close(db);
    if (entryKey.isEmpty())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QStringLiteral("%1:%2:").arg(identity->device).arg(identity->inode).toUtf8());
    hash.addData(entryKey.toUtf8());
    // The first 40 hex digits of the hash become the file name.
    return QDir(folder()).filePath(QString::fromLatin1(hash.result().toHex().left(40)) + entrySuffix);
}

bool CKeptPass::write(const QString& path, const CTrendBuckets& buckets, const CTrendScan::LastRecord& last,
                      const FileIdentity& identity, bool freshLayout) const
{
    const QString& key = entryKey;
    if (key.isEmpty())
        return false;

    // Layout: magic, then the stream below, then the checksum. read takes the fields in the same
    // order, so both must change together, along with formatVersion.
    QByteArray data(magic, sizeof magic);
    {
        QDataStream out(&data, QIODevice::WriteOnly | QIODevice::Append);
        // The stream version is fixed, so writer and reader encode the types the same way.
        out.setVersion(QDataStream::Qt_6_0);
        out << formatVersion << key;
        out << identity.device << identity.inode << identity.size << identity.modifiedNs << identity.changedNs
            << identity.walSize
            << identity.walModifiedNs;
        out << qint32(wanted) << freshLayout;
        out << buckets.columns() << buckets.bucketSize() << buckets.millisecondTimes();
        out << last.found << last.rowid << last.key;
        writeTime(out, last.time);
        out << quint32(buckets.bucketCount());
        for (int b = 0; b < buckets.bucketCount(); ++b) {
            const CTrendBuckets::Bucket& bucket = buckets.bucket(b);
            out << bucket.startRowid << bucket.records << bucket.firstKey << bucket.ordered;
            writeTime(out, bucket.firstTime);
            writeTime(out, bucket.lastTime);
            for (int c = 0; c < buckets.columnCount(); ++c)
                out << buckets.low(b, c) << buckets.high(b, c);
        }
        if (out.status() != QDataStream::Ok)
            return false;
    }
    // The SHA-256 covers the magic as well as the body, exactly as read recomputes it.
    data += QCryptographicHash::hash(data, QCryptographicHash::Sha256);

    if (!QDir().mkpath(folder()))
        return false;
    NewFile file;
    if (!file.create(path))
        return false;
    // Retries after EINTR and continues after partial writes. A write of zero bytes counts as
    // failure, so the loop cannot spin forever.
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t wrote = ::write(file.fd(), data.constData() + done, size_t(data.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return file.commit(path, true);
}

// Only entryKey is compared here. Whether the kept identity still fits the file is up to the
// caller.
std::optional<CKeptPass::Kept> CKeptPass::read(const QString& path) const
{
    QFile file(path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestEntry)
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() < qsizetype(sizeof magic) + checksumBytes || !data.startsWith(QByteArray(magic, sizeof magic)))
        return std::nullopt;
    // The body is everything before the checksum, magic included, matching what write hashed.
    const QByteArray body = data.left(data.size() - checksumBytes);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != data.right(checksumBytes))
        return std::nullopt;

    // Decoding starts after the magic.
    QDataStream in(body.mid(sizeof magic));
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    QString key;
    in >> version;
    if (version != formatVersion)
        return std::nullopt;
    in >> key;
    Kept kept;
    FileIdentity& id = kept.identity;
    in >> id.device >> id.inode >> id.size >> id.modifiedNs >> id.changedNs >> id.walSize >> id.walModifiedNs;
    qint32 wantedThen = 0;
    in >> wantedThen >> kept.freshLayout;
    kept.wanted = wantedThen;
    QStringList columns;
    qint64 size = 0;
    bool msTimes = false;
    in >> columns >> size >> msTimes;
    in >> kept.last.found >> kept.last.rowid >> kept.last.key;
    if (!readTime(in, kept.last.time))
        return std::nullopt;
    quint32 count = 0;
    in >> count;
    // Stream errors from all the reads above show up here at once. Counts beyond the bounds, and a
    // bucket size below 1, are refused before the buckets are reset.
    if (in.status() != QDataStream::Ok || count > mostBuckets || columns.size() > mostColumns || size < 1)
        return std::nullopt;
    // A pass of another file with the same device and inode (one removed
    // and its inode reused) or another table gets a key of its own; the
    // same name with another key is a collision or a copied file.
    if (key != entryKey || msTimes != source.millisecondTimes)
        return std::nullopt;
    kept.buckets.reset(columns, size, msTimes);
    for (quint32 b = 0; b < count; ++b) {
        CTrendBuckets::Bucket bucket;
        in >> bucket.startRowid >> bucket.records >> bucket.firstKey >> bucket.ordered;
        if (!readTime(in, bucket.firstTime) || !readTime(in, bucket.lastTime) || bucket.records < 0)
            return std::nullopt;
        // append adds a bucket starting at that rowid, and the bucket read from the stream is then
        // assigned over it.
        kept.buckets.append(bucket.startRowid) = bucket;
        double* lows = kept.buckets.lowsOf(int(b));
        double* highs = kept.buckets.highsOf(int(b));
        for (int c = 0; c < columns.size(); ++c)
            in >> lows[c] >> highs[c];
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
    }
    // Leftover bytes mean the layout does not match, so the entry is refused.
    if (!in.atEnd())
        return std::nullopt;
    kept.buckets.recount();
    return kept;
}

// Sets found, fresh and tailRead. On None, found is left empty.
CKeptPass::Restored CKeptPass::restore(const QStringList& needed, const std::function<void(qint64)>& progress)
{
    found = CTrendBuckets();
    fresh = false;
    tailRead = 0;
    if (stopRequested)
        return Restored::None;
    const std::optional<FileIdentity> now = FileIdentity::of(source.path);
    const QString path = entryPath();
    if (!now || path.isEmpty())
        return Restored::None;
    std::optional<Kept> kept = read(path);
    if (!kept)
        return Restored::None;
    for (const QString& column : needed)
        if (!kept->buckets.columns().contains(column))
            return Restored::None;

    // An unchanged identity means the file is the one the entry was kept from, so the buckets are
    // used as they are.
    if (kept->identity == *now) {
        found = std::move(kept->buckets);
        // Only buckets kept from a full pass (keep writes true, restore writes false), made with
        // the same wanted, count as fresh.
        fresh = kept->freshLayout && kept->wanted == wanted;
        // The cache keeps the passes used last when it has to shed some.
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
        return Restored::Exact;
    }

    // Grown by appends only: nothing of the file shrank, and every kept
    // bucket still begins where it began and the last kept record is
    // unchanged, with records after it.
    const FileIdentity& then = kept->identity;
    // Same device and inode, a known last record, and together the main file and its log no
    // smaller than before. Anything else is not treated as an append.
    if (then.device != now->device || then.inode != now->inode || !kept->last.found
        || now->size + now->walSize < then.size + then.walSize)
        return Restored::None;
    {
        sqlite3* db = nullptr;
        bool appended = sqlite3_open_v2(source.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
                        == SQLITE_OK;
        if (appended) {
            sqlite3_busy_timeout(db, CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS);
            // One read transaction, so all probes see the same file.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            Probe probe(db, source);
            const CTrendBuckets& buckets = kept->buckets;
            for (int b = 0; appended && b < buckets.bucketCount(); ++b) {
                const CTrendBuckets::Bucket& bucket = buckets.bucket(b);
                // An empty bucket's start may have no record, so it is not probed.
                if (bucket.records > 0)
                    appended = probe.holds(bucket.startRowid, bucket.firstKey, bucket.firstTime);
            }
            // The last kept record must be unchanged and have records after it. Checking against
            // the maximum keeps rowid + 1 from overflowing.
            appended = appended && probe.holds(kept->last.rowid, kept->last.key, kept->last.time)
                       && kept->last.rowid < std::numeric_limits<qint64>::max()
                       && probe.anyFrom(kept->last.rowid + 1);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        if (!appended)
            return Restored::None;
    }

    // The tail scan fills the kept columns, whatever the current source lists.
    TrendSource keptSource = source;
    keptSource.valueColumns = kept->buckets.columns();
    CTrendScan scan(keptSource);
    {
        // stopRequested is checked under the same lock cancel takes, so a cancel either comes
        // before this point and stops here, or finds running set and cancels the scan.
        const std::lock_guard<std::mutex> lock(scanMutex);
        if (stopRequested)
            return Restored::None;
        running = &scan;
    }
    // The scan continues from the kept buckets, reading records after the last kept rowid.
    const CTrendScan::Result result = scan.runFrom(std::move(kept->buckets), kept->last.rowid, progress);
    {
        const std::lock_guard<std::mutex> lock(scanMutex);
        running = nullptr;
    }
    if (result != CTrendScan::Scanned)
        return Restored::None;
    tailRead = scan.recordsRead();
    found = scan.takeBuckets();
    // Buckets are merged pairwise while there are more than twice wanted, so repeated appends do
    // not keep adding buckets.
    while (found.bucketCount() > 2 * wanted)
        found.mergePairs();
    // The result is written back only if the file did not change during the scan, and with
    // freshLayout false.
    if (FileIdentity::of(source.path) == now) {
        write(path, found, scan.lastRecord(), *now, false);
        trim();
    }
    return Restored::Grown;
}

void CKeptPass::cancel()
{
    stopRequested = true;
    const std::lock_guard<std::mutex> lock(scanMutex);
    if (running)
        running->cancel();
}

// before is the identity taken before the scan. If the file changed since, the scan may not match
// it and nothing is kept.
bool CKeptPass::keep(const CTrendScan& scan, const std::optional<FileIdentity>& before)
{
    if (!before || FileIdentity::of(source.path) != before)
        return false;
    const QString path = entryPath();
    if (path.isEmpty() || !write(path, scan.buckets(), scan.lastRecord(), *before, true))
        return false;
    trim();
    return true;
}

void CKeptPass::forget()
{
    if (const QString path = entryPath(); !path.isEmpty())
        QFile::remove(path);
}

// A removal counts as failed only if the file still exists afterwards. error holds the last path
// that could not be removed.
bool CKeptPass::clear(QString* error)
{
    const QDir dir(folder());
    if (!dir.exists())
        return true;
    bool cleared = true;
    // Hidden entries are included, so names beginning with a dot are removed as well.
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*") + entrySuffix}, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(entry.filePath()) && QFileInfo::exists(entry.filePath())) {
            cleared = false;
            if (error)
                *error = QStringLiteral("%1 could not be removed").arg(entry.filePath());
        }
    }
    NewFile::removeStale(dir.path());
    return cleared;
}

// Entries go newest first. One that does not fit is removed, while older, smaller ones may still
// fit after it.
void CKeptPass::trim(qint64 limitBytes)
{
    const QDir dir(folder());
    // Newest first: the passes used last stay.
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*") + entrySuffix}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& entry : entries) {
        if (total + entry.size() > limitBytes)
            QFile::remove(entry.filePath());
        else
            total += entry.size();
    }
}
