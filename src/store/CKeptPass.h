#pragma once
#include "store/CTrendScan.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// A file as it lies on disk: what tells the file a pass read from one that
// changed since (device, inode, size, modification and change time). The `-wal` beside it counts (a write in WAL mode changes
// only that); an empty or missing one counts as none, since opening the
// file to read it may leave an empty one behind.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // The inode's change time, which no program can set back: a copy made
    // over the file that keeps its size and modification time still shows.
    qint64 changedNs = 0;
    qint64 walSize = 0;
    qint64 walModifiedNs = 0;

    bool operator==(const FileIdentity&) const = default;
    // None when the file cannot be examined.
    static std::optional<FileIdentity> of(const QString& path);
};

// What a full pass over a file learned (the overview's buckets, the order
// of its times, the last record it read), kept in the user's cache folder
// between runs, so that opening the file again shows its overview at once
// and a query by time bisects at once.
//
// One small binary file per data file and shown table, under
// $XDG_CACHE_HOME/vantrel/passes/ (~/.cache/vantrel/passes/ without it),
// named by a hash of the device and inode of the data file and the shown
// table's schema. It holds the file's identity when the pass read it, a
// format version and a checksum. Nothing is ever written beside the data
// file.
//
// The name leaves out size and modification time on purpose: a file that
// only grew must find what was learned of it before. A file that changed
// is never answered from old knowledge. When its identity differs, the
// kept pass is taken up again only if the file grew by appends: every kept
// bucket still begins with the record (key and time) it began with, the
// last record read is still there unchanged, and records follow it. Then
// only those records are read (CTrendScan::runFrom), and the order of
// times is checked across the join. Anything else runs the pass again.
// An edit in place between the kept records that comes with appends is not
// seen: the window forgets the kept pass of a file it changes, and a panel
// only appends.
//
// The cache holds at most a bound (200 MB by default): past it the files
// used longest ago go. A damaged or foreign cache file is ignored and
// replaced. Files are written under a temporary name and renamed.
class CKeptPass
{
public:
    static constexpr qint64 defaultLimitBytes = qint64(200) * 1024 * 1024;

    // `source` as TrendSource::of gives it for the file (all value
    // columns); `wanted` the number of buckets the caller lays out.
    CKeptPass(TrendSource source, int wanted);

    // $XDG_CACHE_HOME/vantrel/passes (or ~/.cache/vantrel/passes).
    static QString folder();

    enum class Restored {
        None,  // nothing valid kept: run the pass (and keep() it)
        Exact, // the file is as the kept pass read it
        Grown, // the file grew by appends; the new records were read
    };
    // Looks for the kept pass of the file and brings it up to date. A
    // Grown pass is kept again at once. It serves when it holds the value
    // columns `needed` (none: a caller that wants only the order of the
    // times); its buckets may hold more. `progress` and cancel() as
    // CTrendScan's.
    Restored restore(const QStringList& needed, const std::function<void(qint64)>& progress = {});
    // The buckets restore() found.
    const CTrendBuckets& buckets() const { return found; }
    CTrendBuckets takeBuckets() { return std::move(found); }
    // Whether they are laid out as one pass of `wanted` buckets over the
    // file as it is would lay them out (a Grown pass is not).
    bool freshLayout() const { return fresh; }
    // Records restore() read from the file (the appended ones).
    qint64 recordsRead() const { return tailRead; }
    // From any thread: a running restore() stops within a moment (None).
    void cancel();

    // The identity to hand to keep(), taken before the pass starts.
    std::optional<FileIdentity> identityNow() const { return FileIdentity::of(source.path); }
    // Keeps what `scan` learned, if the file is still as it was `before`
    // the pass (a pass over a file that changed meanwhile is not kept).
    // False when nothing was written.
    bool keep(const CTrendScan& scan, const std::optional<FileIdentity>& before);

    // Forgets the kept pass of the file: its next open runs the pass. For a
    // program about to change the file in ways an append check cannot see.
    void forget();

    // Removes every kept pass. False with `error` set when one stays.
    static bool clear(QString* error = nullptr);
    // Removes the passes used longest ago until the folder holds at most
    // `limitBytes`.
    static void trim(qint64 limitBytes = defaultLimitBytes);

private:
    struct Kept;
    // The name the file's kept pass goes under, from its schema (empty
    // when the file or its schema cannot be read). Sets entryKey, which
    // read() and write() use.
    QString entryPath() const;
    bool write(const QString& path, const CTrendBuckets& buckets, const CTrendScan::LastRecord& last,
               const FileIdentity& identity, bool freshLayout) const;
    std::optional<Kept> read(const QString& path) const;
    QString schemaKey(sqlite3* db) const;

    TrendSource source;
    int wanted;
    mutable QString entryKey;
    CTrendBuckets found;
    bool fresh = false;
    qint64 tailRead = 0;
    std::atomic<bool> stopRequested{false};
    std::mutex scanMutex;
    CTrendScan* running = nullptr;
};
