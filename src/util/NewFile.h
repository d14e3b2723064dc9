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
// What NewFile and NewFolder share: a temporary beside the place it is
// meant for, held with an flock lock, and the words for the last failure.
class HeldTemporary
{
public:
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    const QString& tempPath() const { return temp; }
    // The system's words for the last failure, and its errno.
    const QString& error() const { return errorText; }
    int errorNumber() const { return errorNo; }

protected:
    HeldTemporary() = default;
    ~HeldTemporary() = default;
    // Makes the empty temporary (a folder when `folder`) beside
    // `finalPath`, after removing the stale ones of that folder.
    bool make(const QString& finalPath, bool folder);
    bool fail(int number, const QString& what);
    // Lets the lock go; the temporary's name is forgotten.
    void release();

    QString temp;
    int lockFd = -1;

private:
    QString errorText;
    int errorNo = 0;
};

class NewFile : public HeldTemporary
{
public:
    NewFile() = default;
    // Removes the temporary unless it was committed.
    ~NewFile();

    // Creates an empty temporary beside `finalPath` (which need not be
    // free yet). False with error() set when the folder does not take it.
    bool create(const QString& finalPath);
    // The temporary, open for reading and writing, while it is not
    // committed; -1 otherwise. Writing through it keeps the lock.
    int fd() const { return lockFd; }

    // Renames the temporary to `finalPath`. With `replace` an existing
    // file there is replaced (atomically); without, the rename fails with
    // errorNumber() EEXIST and nothing is replaced.
    bool commit(const QString& finalPath, bool replace = false);

    // Removes the temporary and its SQLite companions now.
    void discard();

    // Removes the temporaries in `folder` that no living run holds, files
    // and folders (NewFolder) alike.
    static void removeStale(const QString& folder);
};

// A new folder built the same way: ".<final name>.<random>.vantrel-tmp"
// beside where it goes, filled, and renamed into place when complete, so a
// folder of files that failed half-way never shows under its real name.
// The folder itself carries the lock; NewFile::removeStale takes a
// temporary folder that nobody holds away with everything in it.
class NewFolder : public HeldTemporary
{
public:
    NewFolder() = default;
    // Removes the temporary folder and its contents unless committed.
    ~NewFolder();

    bool create(const QString& finalPath);
    // Renames the temporary folder to `finalPath`, never over an existing
    // file or folder (errorNumber() EEXIST then).
    bool commit(const QString& finalPath);
    void discard();
};

// The system's text for an errno, with the case users meet most said
// plainly: "the disk is full".
QString systemErrorText(int number);
