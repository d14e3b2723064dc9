/*
 * Writes records as CSV bytes to a caller's stream or to a file of its own, through a byte buffer
 * that starts at 4096 bytes. Fields pass through putField into the buffer, and put flushes it to
 * the stream each time it fills. WriteField and WriteRow flush at the end of every call, so the
 * buffer is empty between calls and EndRecord and WriteBom can write to the stream directly.
 * `recordEnded` decides whether a delimiter goes before the next field. A failure is sticky: the
 * writing calls return false until Close clears it.
 */
#include "csv/CsvWriter.h"

#include "csv/CsvReader.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr std::int64_t initialBufferSize = 4096;
constexpr char notAssociated[] = "A stream is not associated with the object.";
} // namespace

CsvWriter::CsvWriter()
{
    allocateBuffer();
}

CsvWriter::CsvWriter(std::ostream* stream, std::uint32_t newOptions)
{
    if (allocateBuffer())
        Associate(stream, newOptions);
}

CsvWriter::CsvWriter(const std::string& path, std::uint32_t newOptions)
{
    if (allocateBuffer())
        Open(path, newOptions);
}

CsvWriter::~CsvWriter()
{
    std::free(buffer);
    if (ownFile.is_open())
        ownFile.close();
}

// Returns false so that callers can end with `return fail(...)`.
bool CsvWriter::fail(std::string text)
{
    failedValue = true;
    errorTextValue = std::move(text);
    return false;
}

// Allocates only when there is no buffer yet, so Close keeps the buffer and any size SetBufferSize
// gave it.
bool CsvWriter::allocateBuffer()
{
    if (buffer)
        return true;
    buffer = static_cast<char*>(std::malloc(initialBufferSize));
    if (!buffer)
        return fail("buffer allocation failed. size in bytes: " + std::to_string(initialBufferSize));
    bufferSize = initialBufferSize;
    return true;
}

bool CsvWriter::checkOutput()
{
    if (output->good())
        return true;
    return fail("ostream: " + CsvReader::StreamStateText(output->rdstate()));
}

bool CsvWriter::flush()
{
    if (used == 0)
        return true;
    output->write(buffer, std::streamsize(used));
    // `used` is reset even when the write fails; those bytes are then gone, and the failure stays
    // until Close.
    used = 0;
    return checkOutput();
}

// Copies in pieces no larger than the room left and flushes whenever the buffer is exactly full.
// With 4096 bytes, 4000 used and 200 to put, 96 are copied, the buffer is flushed, then 104 are
// copied.
bool CsvWriter::put(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t room = std::size_t(bufferSize) - used;
        const std::size_t part = count < room ? count : room;
        std::memcpy(buffer + used, bytes, part);
        used += part;
        bytes += part;
        count -= part;
        if (used == std::size_t(bufferSize) && !flush())
            return false;
    }
    return true;
}

bool CsvWriter::Open(const std::string& path, std::uint32_t newOptions)
{
    if (failedValue)
        return false;
    if (ownFile.is_open())
        return fail("A file is already open. Call Close() to close the file.");
    if (output)
        return fail("A stream is already associated. Call Close() to dissociate.");
    std::ios::openmode mode = std::ios::out;
    // Without Truncate the file is appended to, so the records already in it stay.
    mode |= (newOptions & Truncate) ? std::ios::trunc : std::ios::app;
    if (!(newOptions & TextMode))
        mode |= std::ios::binary;
    ownFile.open(path, mode);
    if (!ownFile.is_open() || ownFile.fail() || ownFile.bad())
        return fail("Failed opening " + path);
    return Associate(&ownFile, newOptions);
}

bool CsvWriter::Associate(std::ostream* stream, std::uint32_t newOptions)
{
    if (failedValue)
        return false;
    if (!stream)
        return fail("The stream parameter is NULL.");
    if (output)
        return fail("A stream is already associated. Call Close() to dissociate.");
    if ((newOptions & TextMode) && stream != &ownFile)
        return fail("Text mode is only valid for files opened by this class.");
    output = stream;
    options = newOptions;
    // A stream that is already in an error state fails the writer at once.
    return checkOutput();
}

bool CsvWriter::Close()
{
    // A failed close sets the stream's fail bit by itself.
    if (ownFile.is_open())
        ownFile.close();
    output = nullptr;
    // Bytes still in the buffer are dropped, not written; after WriteField or WriteRow the buffer
    // is empty anyway.
    used = 0;
    allocateBuffer();
    options = 0;
    failedValue = false;
    errorTextValue.clear();
    // The next field then begins a new record, with no delimiter before it.
    recordEnded = true;
    return true;
}

bool CsvWriter::putField(std::string_view text)
{
    // Nearly every field fits the buffer even if each of its bytes were a
    // quote: it is then written in place, without a room check per piece.
    const std::size_t worst = delimiter.size() + 2 * text.size() + 2;
    const char* at = text.data();
    const char* end = at + text.size();
    // With delimiter "," and field a"b the worst case is 1 + 6 + 2 = 9 bytes; with quoteAll the
    // bytes written are ,"a""b", which is 7.
    if (worst <= std::size_t(bufferSize) - used) {
        char* out = buffer + used;
        if (!recordEnded) {
            std::memcpy(out, delimiter.data(), delimiter.size());
            out += delimiter.size();
        }
        if (quoteAll)
            *out++ = '"';
        while (at < end) {
            const auto* quote = static_cast<const char*>(std::memchr(at, '"', std::size_t(end - at)));
            // Each span runs up to and including a quote, and the extra quote written after it
            // doubles that quote.
            const char* spanEnd = quote ? quote + 1 : end;
            std::memcpy(out, at, std::size_t(spanEnd - at));
            out += spanEnd - at;
            if (quote)
                *out++ = '"';
            at = spanEnd;
        }
        if (quoteAll)
            *out++ = '"';
        used = std::size_t(out - buffer);
        recordEnded = false;
        return true;
    }
    if (!recordEnded && !put(delimiter.data(), delimiter.size()))
        return false;
    // Cleared before the field's bytes go out, so the next field is preceded by a delimiter.
    recordEnded = false;
    if (quoteAll && !put("\"", 1))
        return false;
    // Quotes are doubled even without quoteAll; the field is then not a
    // valid CSV field unless the caller quotes it, but the bytes are what
    // readers of older files expect.
    while (at < end) {
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', std::size_t(end - at)));
        const char* spanEnd = quote ? quote + 1 : end;
        if (!put(at, std::size_t(spanEnd - at)))
            return false;
        if (quote && !put("\"", 1))
            return false;
        at = spanEnd;
    }
    return !quoteAll || put("\"", 1);
}

bool CsvWriter::WriteField(std::string_view text, bool last)
{
    if (failedValue)
        return false;
    if (!output)
        return fail(notAssociated);
    if (!putField(text))
        return false;
    // The terminator is added only for the last field of a record.
    if (last && !put(terminator.data(), terminator.size()))
        return false;
    if (!flush())
        return false;
    // A field that is not the last leaves the record open, so the next WriteField writes a
    // delimiter first, and WriteRow ends the record first.
    recordEnded = last;
    return true;
}

bool CsvWriter::WriteRow(const std::vector<std::string>& fields, bool terminate)
{
    if (failedValue)
        return false;
    if (!output)
        return fail(notAssociated);
    // A record left open by WriteField is ended first, so the row starts a record of its own.
    if (!recordEnded && !EndRecord())
        return false;
    if (fields.empty() && !(options & WriteEmptyRecords))
        return true;
    // The whole record goes to the stream in one piece.
    for (const std::string& field : fields) {
        if (!putField(field))
            return false;
    }
    // An empty row that gets this far (WriteEmptyRecords) becomes a bare terminator, an empty
    // line. A row written without `terminate` leaves recordEnded false, so the next WriteRow ends
    // the record before starting its own.
    if (fields.empty() || !terminate)
        return flush() && (terminate ? EndRecord() : true);
    if (!put(terminator.data(), terminator.size()) || !flush())
        return false;
    recordEnded = true;
    return true;
}

bool CsvWriter::EndRecord()
{
    if (failedValue)
        return false;
    if (!output)
        return fail(notAssociated);
    // This write skips the buffer, which every other writing call leaves empty.
    output->write(terminator.data(), std::streamsize(terminator.size()));
    if (!checkOutput())
        return false;
    recordEnded = true;
    return true;
}

bool CsvWriter::WriteBom()
{
    if (failedValue)
        return false;
    if (!output)
        return fail(notAssociated);
    // The UTF-8 byte-order mark belongs before the first record. CsvReader skips these three bytes
    // unless NoBomCheck is set.
    output->write("\xEF\xBB\xBF", 3);
    return checkOutput();
}

bool CsvWriter::SetBufferSize(std::int64_t size)
{
    if (buffer && size == bufferSize)
        return true;
    if (size <= 0)
        return fail("buffer allocation failed. size of bytes is <= 0.");
    // Whatever is still buffered belongs before the next bytes.
    if (output && !flush())
        return false;
    // If realloc fails, the old buffer and its size stay as they were.
    auto* grown = static_cast<char*>(std::realloc(buffer, std::size_t(size)));
    if (!grown)
        return fail("buffer allocation failed. size in bytes: " + std::to_string(size));
    buffer = grown;
    bufferSize = size;
    return true;
}
