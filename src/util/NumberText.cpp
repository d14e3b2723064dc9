#include "util/NumberText.h"

#include <charconv>

bool isNumberText(QStringView text)
{
    QStringView body = text;
    if (body.startsWith(u'-'))
        body = body.mid(1);
    // A lone "-" is no number.
    if (body.isEmpty() || body.front() == u'.' || body.back() == u'.')
        return false;
    int points = 0;
    for (QChar c : body) {
        if (c == u'.')
            ++points;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return points <= 1;
}

namespace {

char16_t codeUnit(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t codeUnit(std::string_view text, size_t i)
{
    return char16_t(static_cast<unsigned char>(text[i]));
}

// atof's reading of a number at the start of `text`, for UTF-16 and UTF-8
// alike: only ASCII can belong to a number, so a code unit at or above 0x80
// ends it in either.
template <typename Text>
double leadingNumberOf(const Text& text)
{
    qsizetype i = 0;
    const qsizetype size = qsizetype(text.size());
    const auto at = [&](qsizetype n) { return codeUnit(text, n); };
    while (i < size && (at(i) == u' ' || (at(i) >= u'\t' && at(i) <= u'\r')))
        ++i;
    // from_chars reads no leading '+', and it wants narrow characters: the
    // ASCII prefix that can belong to a number is copied (a number longer
    // than the buffer has long lost every digit a double keeps).
    bool negative = false;
    if (i < size && (at(i) == u'+' || at(i) == u'-')) {
        negative = at(i) == u'-';
        ++i;
    }
    char buffer[64];
    int length = 0;
    for (; i < size && length < int(sizeof buffer); ++i) {
        const char16_t c = at(i);
        if (c >= 0x80 || c == u'+' || c == u'-') {
            // A sign belongs to a number only right after an exponent mark.
            if (c >= 0x80 || length == 0 || (buffer[length - 1] != 'e' && buffer[length - 1] != 'E'))
                break;
        }
        buffer[length++] = char(c);
    }
    // Decimal numbers only: "inf" and "nan" are words here, not numbers a
    // chart could scale its axis to.
    if (length == 0 || !((buffer[0] >= '0' && buffer[0] <= '9') || buffer[0] == '.'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(buffer, buffer + length, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    // Out of range: from_chars leaves the value alone; atof gives ±HUGE_VAL
    // or 0. A page cell that large is drawn off the chart either way.
    if (result.ec == std::errc::result_out_of_range)
        return 0.0;
    return negative ? -value : value;
}

} // namespace

double leadingNumber(QStringView text)
{
    return leadingNumberOf(text);
}

double leadingNumber(std::string_view utf8)
{
    return leadingNumberOf(utf8);
}
