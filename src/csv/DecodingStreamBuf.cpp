#include "csv/DecodingStreamBuf.h"

namespace {
constexpr qint64 kChunk = 1 << 16;
}

DecodingStreamBuf::DecodingStreamBuf(const QString& path, QStringConverter::Encoding encoding)
    : file(path), decoder(encoding)
{
    file.open(QIODevice::ReadOnly);
    chunk.resize(kChunk);
}

DecodingStreamBuf::int_type DecodingStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // A chunk may end inside a character (or a surrogate pair); the
    // decoder keeps that part for the next one.
    do {
        const qint64 n = file.isOpen() ? file.read(chunk.data(), kChunk) : -1;
        if (n <= 0)
            return traits_type::eof();
        taken += n;
        utf8 = QString(decoder.decode(QByteArrayView(chunk.constData(), n))).toUtf8();
    } while (utf8.isEmpty());
    setg(utf8.data(), utf8.data(), utf8.data() + utf8.size());
    return traits_type::to_int_type(*gptr());
}
