#pragma once
#include <QString>

// A new file built under a temporary name in the folder it is meant for and
// renamed into place only when it is complete. A merge, an extraction, an
// import or an export that is killed, cancelled or fails part-way then
// leaves no half-written file under the name a user (or the next run's
// free-name search) would take for a whole one.
//
// The temporary is ".<final name>.<random>.vantrel-tmp" and is held with
// an flock lock for as long as its NewFile lives. A temporary nobody holds
// belongs to a run that died (kill -9, power loss); every create() in a
// folder removes those, with their -journal, -wal and -shm, so they do not
// pile up.
class NewFile
{
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // Removes the temporary unless it was committed.
    ~NewFile();

    // Creates an empty temporary beside `finalPath` (which need not be
    // free yet). False with error() set when the folder does not take it.
    bool create(const QString& finalPath);
    const QString& tempPath() const { return temp; }
    // The temporary, open for reading and writing, while it is not
    // committed; -1 otherwise. Writing through it keeps the lock.
    int fd() const { return lockFd; }

    // Renames the temporary to `finalPath`. With `replace` an existing
    // file there is replaced (atomically); without, the rename fails with
    // errorNumber() EEXIST and nothing is replaced.
    bool commit(const QString& finalPath, bool replace = false);

    // Removes the temporary and its SQLite companions now.
    void discard();

    // The system's words for the last failure, and its errno.
    const QString& error() const { return errorText; }
    int errorNumber() const { return errorNo; }

    // Removes the temporaries in `folder` that no living run holds.
    static void removeStale(const QString& folder);

private:
    bool fail(int number, const QString& what);
    void release();

    QString temp;
    int lockFd = -1;
    QString errorText;
    int errorNo = 0;
};

// The system's text for an errno, with the case users meet most said
// plainly: "the disk is full".
QString systemErrorText(int number);
