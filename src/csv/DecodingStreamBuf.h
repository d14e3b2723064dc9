#pragma once
#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <streambuf>

// Reads a text file in another encoding (UTF-16) and hands it on as UTF-8,
// a chunk at a time, so the CSV reader - which parses bytes and looks for
// one-byte commas and quotes - can read it as it reads UTF-8. A byte-order
// mark at the start is dropped. Reading only; no seeking.
class DecodingStreamBuf : public std::streambuf
{
public:
    DecodingStreamBuf(const QString& path, QStringConverter::Encoding encoding);
    DecodingStreamBuf(const DecodingStreamBuf&) = delete;
    DecodingStreamBuf& operator=(const DecodingStreamBuf&) = delete;

    bool isOpen() const { return file.isOpen(); }
    QString errorString() const { return file.errorString(); }
    // Bytes of the file taken so far, for progress against its size.
    qint64 bytesRead() const { return taken; }

protected:
    int_type underflow() override;

private:
    QFile file;
    QStringDecoder decoder;
    QByteArray chunk;
    QByteArray utf8;
    qint64 taken = 0;
};
