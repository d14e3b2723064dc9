/*
 * Buffers stream output in a fixed vector and hands it to write(). Short writes are looped over
 * and EINTR is retried. The first errno is kept, and from then on every write is refused.
 * overflow, sync, xsputn and the destructor all drain through flushBuffer.
 */
#include "util/FdStreamBuf.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// A zero size becomes 1, so overflow always has a slot for the character it stores after a flush.
FdStreamBuf::FdStreamBuf(int fd_, std::size_t bufferSize) : fd(fd_), buffer(bufferSize > 0 ? bufferSize : 1)
{
    setp(buffer.data(), buffer.data() + buffer.size());
}

FdStreamBuf::~FdStreamBuf()
{
    flushBuffer();
}

bool FdStreamBuf::writeOut(const char* data, std::size_t count)
{
    // The failure sticks: nothing is written after the first error, so error() still names that
    // first error.
    if (failure)
        return false;
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            return false;
        }
        data += written;
        count -= std::size_t(written);
    }
    return true;
}

bool FdStreamBuf::flushBuffer()
{
    const std::size_t pending = std::size_t(pptr() - pbase());
    // The put area is reset before writing, so the next put starts at the buffer's start whether
    // or not writeOut succeeds.
    setp(buffer.data(), buffer.data() + buffer.size());
    return pending == 0 || writeOut(buffer.data(), pending);
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c)
{
    if (!flushBuffer())
        return traits_type::eof();
    // An eof argument only asks for a flush.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdStreamBuf::sync()
{
    return flushBuffer() ? 0 : -1;
}

std::streamsize FdStreamBuf::xsputn(const char* data, std::streamsize count)
{
    const std::size_t room = std::size_t(epptr() - pptr());
    if (std::size_t(count) <= room) {
        std::memcpy(pptr(), data, std::size_t(count));
        pbump(int(count));
        return count;
    }
    // Larger than what is left: the buffered bytes go first; a piece as
    // large as the whole buffer is written at once, without a copy.
    if (!flushBuffer())
        return 0;
    // With a 65536-byte buffer holding 100 bytes, 1000 bytes: the 100 are flushed and the 1000 are
    // copied in. 70000 bytes: the 100 are flushed and the 70000 go straight to write().
    if (std::size_t(count) < buffer.size()) {
        std::memcpy(pptr(), data, std::size_t(count));
        pbump(int(count));
        return count;
    }
    // Returning 0 makes the stream set badbit; error() then tells why.
    return writeOut(data, std::size_t(count)) ? count : 0;
}
