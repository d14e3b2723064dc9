#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whether every byte is below 0x80. Nearly every cell of an export and
// field of an import is ASCII (digits, times, names) and needs no UTF-8
// check or conversion; testing eight bytes at a time keeps that question
// cheaper than the copy of the bytes.
inline bool isAsciiText(const char* text, std::size_t length)
{
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        high |= word;
    }
    for (; i < length; ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080u) == 0;
}
