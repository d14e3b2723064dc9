/*
 * Redirects descriptor 2 into an anonymous memory file while a capture lives, reads it back on
 * demand, and at the end restores stderr and forwards every captured line except those starting
 * "[ERROR]". The constructor saves the old descriptor with dup before dup2; if either step fails,
 * release closes both and stderr is left as it was.
 */
#include "xlsx/StderrCapture.h"

#include "util/NewFile.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char systemErrorMark[] = "System error = ";

} // namespace

StderrCapture::StderrCapture()
{
    // Flushed first so that output buffered before the capture reaches the real stderr rather than
    // the memory file.
    std::fflush(stderr);
    memory = ::memfd_create("vantrel-library-messages", MFD_CLOEXEC);
    saved = memory >= 0 ? ::dup(STDERR_FILENO) : -1;
    if (saved < 0 || ::dup2(memory, STDERR_FILENO) < 0)
        release();
}

StderrCapture::~StderrCapture()
{
    // Read before release, which closes the memory file.
    const QByteArray text = captured();
    if (saved >= 0)
        ::dup2(saved, STDERR_FILENO);
    release();
    QByteArray others;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("[ERROR]"))
            others += line + '\n';
    }
    if (!others.isEmpty()) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, others.constData(), size_t(others.size()));
    }
}

QString StderrCapture::systemError() const
{
    const QByteArray text = captured();
    const qsizetype at = text.lastIndexOf(systemErrorMark);
    if (at < 0)
        return QString();
    const QByteArray words = text.mid(at + qsizetype(sizeof systemErrorMark - 1)).split('\n').front().trimmed();
    // A full quota is reported in the same words as a full disk.
    if (words == std::strerror(ENOSPC) || words == std::strerror(EDQUOT))
        return systemErrorText(ENOSPC);
    return QString::fromLocal8Bit(words);
}

QByteArray StderrCapture::captured() const
{
    QByteArray text;
    if (memory < 0)
        return text;
    std::fflush(stderr);
    char chunk[4096];
    // pread from offset 0 leaves the shared file position alone, so writes to stderr keep
    // appending and each call returns everything written so far.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(memory, chunk, sizeof chunk, at);
        if (got <= 0)
            break;
        text.append(chunk, got);
        at += got;
    }
    return text;
}

void StderrCapture::release()
{
    if (saved >= 0)
        ::close(saved);
    if (memory >= 0)
        ::close(memory);
    saved = memory = -1;
}
