#pragma once
#include <streambuf>
#include <vector>

// An output stream buffer over a file descriptor that keeps the errno of
// a failed write. A std::ofstream that fails says only "badbit"; a user
// whose export stopped needs to hear "the disk is full" or the system's
// own words, and those come from the errno of the write that failed.
class FdStreamBuf : public std::streambuf
{
public:
    // The descriptor stays open; its owner closes it.
    explicit FdStreamBuf(int fd, std::size_t bufferSize = 1 << 16);
    ~FdStreamBuf() override;
    FdStreamBuf(const FdStreamBuf&) = delete;
    FdStreamBuf& operator=(const FdStreamBuf&) = delete;

    // errno of the first failed write, 0 while none failed.
    int error() const { return failure; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    bool writeOut(const char* data, std::size_t count);
    bool flushBuffer();

    int fd;
    std::vector<char> buffer;
    int failure = 0;
};
