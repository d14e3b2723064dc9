/*
 * Keeps an append-only change journal beside a data file: one JSON header line naming the file
 * with its device and inode, then one JSON line per record change. create writes the header
 * through a new-file commit and reopens the file for appending; record appends a batch and syncs
 * it, forget takes back the last batch only, and clear cuts back to the header. size, headerSize,
 * sizeBeforeLast and kept follow the file's length and contents, so each cut knows where to go.
 * The static read, withChanges, belongsTo and journalsIn look at journals on disk without an open
 * one.
 */
#include "store/CChangeJournal.h"

#include "util/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// read and belongsTo turn away a header with any other journal number.
constexpr int kFormat = 1;

QByteArray headerLine(const CChangeJournal::Header& header)
{
    QJsonObject object;
    object[QStringLiteral("journal")] = kFormat;
    object[QStringLiteral("file")] = header.dataFile;
    // As text: JSON numbers are doubles, and an inode need not fit 53 bits.
    object[QStringLiteral("device")] = QString::number(header.device);
    object[QStringLiteral("inode")] = QString::number(header.inode);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Fails on text that is not a JSON object, on another format number, or on an empty file name; a
// missing or unparsable device or inode reads as 0.
bool parseHeader(const QByteArray& line, CChangeJournal::Header& header)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QJsonObject object = document.object();
    if (!document.isObject() || object.value(QStringLiteral("journal")).toInt() != kFormat)
        return false;
    header.dataFile = object.value(QStringLiteral("file")).toString();
    header.device = object.value(QStringLiteral("device")).toString().toULongLong();
    header.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    return !header.dataFile.isEmpty();
}

} // namespace

CChangeJournal::~CChangeJournal()
{
    close();
}

QString CChangeJournal::suffix()
{
    return QStringLiteral(".journal");
}

// On failure device and inode are left untouched.
bool CChangeJournal::identify(const QString& path, quint64& device, quint64& inode)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
}

Result CChangeJournal::create(const QString& path, const QString& dataFile)
{
    // Any journal already open is closed first, so the object holds at most one descriptor.
    close();
    Header header;
    header.dataFile = QFileInfo(dataFile).absoluteFilePath();
    // A failed stat is ignored: the header keeps the device and inode it started with.
    identify(dataFile, header.device, header.inode);
    const QByteArray first = headerLine(header);

    NewFile file;
    if (!file.create(path))
        return Result::failure(ResultCode::CannotWrite, path, file.error());
    // The header is synced before the commit, so the committed journal does not lack it.
    if (::write(file.fd(), first.constData(), size_t(first.size())) != first.size() || ::fsync(file.fd()) != 0)
        return Result::failure(ResultCode::CannotWrite, path, systemErrorText(errno));
    if (!file.commit(path, true))
        return Result::failure(ResultCode::CannotWrite, path, file.error());
    // O_APPEND puts every later write at the end of the file.
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return Result::failure(ResultCode::CannotWrite, path, systemErrorText(errno));
    journalPath = path;
    fileHeader = header;
    // headerSize is where clear cuts back to.
    headerSize = size = first.size();
    kept.clear();
    return Result::success();
}

bool CChangeJournal::writeAll(const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // Loops because write may take fewer bytes than asked; an interruption is retried, while
        // zero or any other error fails.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    // On the disk before the change is committed: after a power cut the
    // file may hold the change, and then the journal must too.
    return ::fdatasync(fd) == 0;
}

bool CChangeJournal::record(const std::vector<RecordChange>& changes)
{
    if (fd < 0)
        return false;
    QByteArray lines;
    for (const RecordChange& change : changes)
        lines += change.toJsonLine();
    // Marks where this batch starts, so forget can take it back.
    sizeBeforeLast = size;
    changesBeforeLast = kept.size();
    if (!writeAll(lines)) {
        // Half a line at the end reads as a change cut short and is left
        // out, but the next change would follow it and make it a bad line
        // in the middle: cut it, or take no change any more.
        if (::ftruncate(fd, size) != 0) {
            ::close(fd);
            // With the cut failed too, the descriptor is dropped, and every later record, forget
            // and clear returns at once.
            fd = -1;
        }
        sizeBeforeLast = -1;
        return false;
    }
    // size and kept grow only once the batch is on disk.
    size += lines.size();
    kept.insert(kept.end(), changes.begin(), changes.end());
    return true;
}

void CChangeJournal::forget()
{
    // Only the last batch can be taken back: after a forget, a failed record, a clear or a close
    // the mark is -1 and this does nothing.
    if (fd < 0 || sizeBeforeLast < 0)
        return;
    if (::ftruncate(fd, sizeBeforeLast) == 0) {
        ::fdatasync(fd);
        size = sizeBeforeLast;
        // If the cut fails, size and kept stay as they are, matching a file that still holds the
        // batch.
        kept.resize(changesBeforeLast);
    }
    sizeBeforeLast = -1;
}

bool CChangeJournal::clear()
{
    if (fd < 0)
        return false;
    // Keeps the header line and drops every change after it; on failure size and kept are left as
    // before.
    if (::ftruncate(fd, headerSize) != 0 || ::fdatasync(fd) != 0)
        return false;
    size = headerSize;
    sizeBeforeLast = -1;
    kept.clear();
    return true;
}

void CChangeJournal::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    kept.clear();
    sizeBeforeLast = -1;
}

void CChangeJournal::remove()
{
    const QString path = journalPath;
    close();
    // With no journal created the path is empty and nothing is removed.
    if (!path.isEmpty())
        QFile::remove(path);
    journalPath.clear();
}

Result CChangeJournal::read(const QString& path, Header& header, std::vector<RecordChange>& changes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(ResultCode::CannotRead, path, file.errorString());
    // Only the first line is the header; each further line is one change.
    if (!parseHeader(file.readLine(), header))
        return Result::failure(ResultCode::BadInput, path, QStringLiteral("not a change journal"));
    changes.clear();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const std::optional<RecordChange> change = RecordChange::fromJsonLine(line);
        if (change) {
            changes.push_back(*change);
            continue;
        }
        // Only the last line can be cut short; a bad line before it means
        // the journal cannot be trusted to take the file back.
        if (!file.atEnd() || line.endsWith('\n'))
            return Result::failure(ResultCode::BadInput, path,
                                   QStringLiteral("change %1 cannot be read").arg(changes.size() + 1));
    }
    return Result::success();
}

QStringList CChangeJournal::withChanges(const QString& folder)
{
    QStringList owed;
    for (const QString& path : journalsIn(folder)) {
        Header header;
        std::vector<RecordChange> changes;
        // A journal that cannot be read counts as owed, like one that holds changes, so it is not
        // passed over.
        if (!read(path, header, changes) || !changes.empty())
            owed << path;
    }
    return owed;
}

bool CChangeJournal::belongsTo(const QString& path, quint64 device, quint64 inode)
{
    QFile file(path);
    Header header;
    // Matched by device and inode alone; the file name in the header is not compared.
    return file.open(QIODevice::ReadOnly) && parseHeader(file.readLine(), header) && header.device == device
        && header.inode == inode;
}

QStringList CChangeJournal::journalsIn(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    // Regular files whose names end in the suffix, sorted by name.
    for (const QString& name : dir.entryList(QStringList{u'*' + suffix()}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}
