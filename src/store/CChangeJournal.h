#pragma once
#include "store/RecordChange.h"
#include "util/Result.h"

#include <QString>

#include <vector>

// What the store tells before it commits a change to the file: the
// records as they were and as they are now. The store calls record() inside
// its transaction, after the statements and before the COMMIT, and
// forget() when the COMMIT then fails, so what was recorded is exactly what
// the file took.
class ChangeRecorder
{
public:
    virtual ~ChangeRecorder() = default;
    // False when the changes could not be kept; the store then rolls back
    // and the file stays as it was.
    virtual bool record(const std::vector<RecordChange>& changes) = 0;
    // Takes back what the last record() kept.
    virtual void forget() = 0;
};

// The journal of one window's changes to one data-record file: a small
// file in the window's temporary folder, one line for the file it belongs
// to (its path, device and inode) and then one line per change, appended
// and flushed to the disk before the change is committed. Cancel at close
// and the recovery after a crash read it and take the changes back, newest
// first (undoChanges); records other programs and windows wrote stay.
//
// The journal is made when the window opens the file, before any change:
// a journal in the folder of a running window also tells a second window
// on the same file that it is not alone.
class CChangeJournal : public ChangeRecorder
{
public:
    // The first line of a journal: which file its changes belong to.
    struct Header {
        QString dataFile;
        quint64 device = 0;
        quint64 inode = 0;
    };

    CChangeJournal() = default;
    CChangeJournal(const CChangeJournal&) = delete;
    CChangeJournal& operator=(const CChangeJournal&) = delete;
    ~CChangeJournal() override;

    // Makes the journal at `path` for `dataFile` (built under a temporary
    // name and renamed into place), holding no change yet.
    Result create(const QString& path, const QString& dataFile);
    bool isOpen() const { return fd >= 0; }
    const QString& path() const { return journalPath; }
    const Header& header() const { return fileHeader; }

    bool record(const std::vector<RecordChange>& changes) override;
    void forget() override;
    // The changes recorded since the journal was made or last cleared.
    const std::vector<RecordChange>& changes() const { return kept; }
    bool hasChanges() const { return !kept.empty(); }
    // Drops every change (they were accepted, or taken back); the journal
    // stays, for the changes to come.
    bool clear();
    // Closes and deletes the journal.
    void remove();
    // Closes the journal and leaves it where it is.
    void close();

    // Reads the journal at `path`: its header and its changes. A last line
    // cut short (the program died while writing it) is left out; its change
    // was never committed.
    static Result read(const QString& path, Header& header, std::vector<RecordChange>& changes);
    // The journals in `folder` (by name).
    static QStringList journalsIn(const QString& folder);
    // Those of them that hold changes, or cannot be read (a question
    // about them is still owed to the user).
    static QStringList withChanges(const QString& folder);
    // Whether the journal at `path` belongs to the file of `device` and
    // `inode`.
    static bool belongsTo(const QString& path, quint64 device, quint64 inode);
    // The file name suffix of journals.
    static QString suffix();
    // Device and inode of `path`; false when it cannot be looked at.
    static bool identify(const QString& path, quint64& device, quint64& inode);

private:
    bool writeAll(const QByteArray& bytes);

    QString journalPath;
    Header fileHeader;
    int fd = -1;
    qint64 headerSize = 0;
    qint64 size = 0;
    qint64 sizeBeforeLast = -1;
    size_t changesBeforeLast = 0;
    std::vector<RecordChange> kept;
};
