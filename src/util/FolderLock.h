#pragma once
#include <QString>

// Marks a folder as in use by this process for as long as the object
// lives: an flock lock on the file ".lock" in the folder. The kernel lets
// the lock go when the process ends, however it ends (kill -9 too), so a
// folder whose lock nobody holds belongs to a run that is over - which is
// how a start-up tells the temporary folder of a crashed run from that of
// a window still open.
class FolderLock
{
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the lock on `folder` (creating ".lock"); false when another
    // process (or another FolderLock of this one) holds it, or the folder
    // takes no file.
    bool lock(const QString& folder);
    void release();
    bool isLocked() const { return fd >= 0; }
    const QString& folder() const { return lockedFolder; }

    // Whether `folder` has a ".lock" file at all (folders of older runs
    // have none).
    static bool hasLockFile(const QString& folder);
    // Whether some living FolderLock holds `folder`.
    static bool isHeld(const QString& folder);

private:
    int fd = -1;
    QString lockedFolder;
};
