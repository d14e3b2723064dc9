/*
 * Takes UTF-8 through the streambuf interface (xsputn for blocks, overflow for single characters)
 * and writes it to the stream in the target set. Runs of ASCII bytes are copied straight into a 64
 * KiB output buffer, and only the runs between them go through iconv into the same buffer. A
 * sequence cut off at the end of a write waits in `pending` for the next write. drain() hands the
 * buffer to the stream whenever it fills, on sync() and on finish(). fail() keeps only the first
 * error, and after it convert() refuses everything.
 */
#include "csv/Utf8TranscodingBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The output buffer size, 64 KiB: putAscii drains it when it is full, and convertRun drains it
// when iconv reports E2BIG.
constexpr std::size_t outputSize = 1 << 16;

// Bytes of the UTF-8 sequence a lead byte starts; 0 for a byte that starts
// none (a continuation byte or an invalid lead).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above lie beyond U+10FFFF, so
    // they start no sequence; for example 0xE4 gives 3.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

} // namespace

Utf8TranscodingBuffer::Utf8TranscodingBuffer(std::ostream& out, const char* charset)
    : out(out)
    , converter(iconv_open(charset, "UTF-8"))
    , output(outputSize)
    , charsetName(charset)
{
    if (!isOpen())
        fail("the character set " + charsetName + " is not available");
}

Utf8TranscodingBuffer::~Utf8TranscodingBuffer()
{
    if (isOpen())
        iconv_close(converter);
}

// Keeps only the first error's text, and always returns false so that callers can write `return
// fail(...)`.
bool Utf8TranscodingBuffer::fail(std::string text)
{
    if (!failed) {
        failed = true;
        error = std::move(text);
    }
    return false;
}

std::streamsize Utf8TranscodingBuffer::xsputn(const char* data, std::streamsize size)
{
    // All or nothing: a failed conversion reports no bytes written, which the ostream takes as a
    // failed write.
    return convert(data, std::size_t(size)) ? size : 0;
}

Utf8TranscodingBuffer::int_type Utf8TranscodingBuffer::overflow(int_type ch)
{
    // No put area is set, so every single character comes here. An EOF is only a flush request and
    // is answered with success.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return convert(&c, 1) ? ch : traits_type::eof();
}

int Utf8TranscodingBuffer::sync()
{
    return drain() && out.flush() ? 0 : -1;
}

bool Utf8TranscodingBuffer::finish()
{
    // A held lead byte that never got its continuation bytes fails the output here, before the
    // last drain.
    if (!pending.empty())
        fail("the text ends inside a UTF-8 sequence");
    return drain() && out.flush() && !failed;
}

bool Utf8TranscodingBuffer::convert(const char* data, std::size_t size)
{
    if (failed)
        return false;
    const char* end = data + size;
    if (!pending.empty()) {
        const std::size_t need = sequenceLength(static_cast<unsigned char>(pending[0]));
        // Example: E4 B8 was held back (need 3), so only one byte of this write is taken to finish
        // it.
        const std::size_t take = std::min(need - pending.size(), size);
        pending.append(data, take);
        data += take;
        // The write was too short to finish the sequence, so it keeps waiting.
        if (pending.size() < need)
            return true;
        if (!convertRun(pending.data(), pending.size()))
            return false;
        pending.clear();
    }
    while (data < end) {
        const char* run = std::find_if_not(data, end, isAscii);
        if (!putAscii(data, std::size_t(run - data)))
            return false;
        if (run == end)
            break;
        const char* runEnd = std::find_if(run, end, isAscii);
        if (runEnd == end) {
            // The last sequence may go on in the next write: hold back its
            // start (its lead byte and at most two continuation bytes).
            const char* lead = end;
            // Walks back over the continuation bytes at the end to the lead byte. If that lead
            // starts a longer sequence than the bytes present (E4 B8 needs 3), the piece is held
            // back and the run is converted only up to it.
            while (lead > run && end - lead < 4 && (static_cast<unsigned char>(lead[-1]) & 0xC0) == 0x80)
                --lead;
            if (lead > run) {
                --lead;
                const std::size_t length = sequenceLength(static_cast<unsigned char>(*lead));
                if (length > std::size_t(end - lead)) {
                    pending.assign(lead, end);
                    runEnd = lead;
                }
            }
        }
        if (runEnd > run && !convertRun(run, std::size_t(runEnd - run)))
            return false;
        // A held-back piece is always the tail of the data, so the loop is over.
        data = end == runEnd || !pending.empty() ? end : runEnd;
    }
    return true;
}

bool Utf8TranscodingBuffer::convertRun(const char* data, std::size_t size)
{
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t rc = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        // `used` is updated even on an error, so the bytes iconv already wrote stay in the buffer.
        used = std::size_t(outPtr - output.data());
        if (rc != std::size_t(-1))
            continue;
        // The output buffer is full: it is drained, and iconv goes on with the input it has not
        // yet taken.
        if (errno == E2BIG) {
            if (!drain())
                return false;
            continue;
        }
        // EILSEQ: invalid UTF-8, or a character the target set lacks;
        // EINVAL: a sequence cut short inside the run.
        return fail("the text holds a character that cannot be written in " + charsetName);
    }
    return true;
}

bool Utf8TranscodingBuffer::putAscii(const char* data, std::size_t size)
{
    while (size > 0) {
        if (used == output.size() && !drain())
            return false;
        const std::size_t n = std::min(size, output.size() - used);
        std::memcpy(output.data() + used, data, n);
        used += n;
        data += n;
        size -= n;
    }
    return true;
}

bool Utf8TranscodingBuffer::drain()
{
    if (used > 0) {
        out.write(output.data(), std::streamsize(used));
        // `used` is reset even when the stream refuses the write, so those bytes are dropped.
        used = 0;
        if (!out)
            return fail("writing failed");
    }
    return !failed;
}
