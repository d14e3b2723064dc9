#pragma once
#include <iconv.h>

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// A stream buffer that takes UTF-8 and hands the same text in another
// character set (an iconv name such as "GB18030") to a stream.
//
// Export text is mostly digits, times and separators, which an
// ASCII-compatible character set leaves as they are: runs of ASCII are
// copied, and only the bytes between them go through iconv. A UTF-8
// sequence split across two writes is held back until its rest arrives.
// Invalid UTF-8 or a character the target cannot hold fails the buffer; it
// then writes nothing more, and finish() returns false with errorText().
class Utf8TranscodingBuffer : public std::streambuf
{
public:
    Utf8TranscodingBuffer(std::ostream& out, const char* charset);
    ~Utf8TranscodingBuffer() override;
    Utf8TranscodingBuffer(const Utf8TranscodingBuffer&) = delete;
    Utf8TranscodingBuffer& operator=(const Utf8TranscodingBuffer&) = delete;

    // False when iconv does not know the character set.
    bool isOpen() const { return converter != reinterpret_cast<iconv_t>(-1); }
    // Hands everything converted to the stream; false when anything failed,
    // a sequence was left unfinished, or the stream refused the bytes.
    bool finish();
    const std::string& errorText() const { return error; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool convert(const char* data, std::size_t size);
    bool convertRun(const char* data, std::size_t size);
    bool putAscii(const char* data, std::size_t size);
    bool drain();
    bool fail(std::string text);

    std::ostream& out;
    iconv_t converter;
    std::string pending; // the start of a sequence the next write finishes
    std::vector<char> output;
    std::size_t used = 0;
    bool failed = false;
    std::string error;
    std::string charsetName;
};
