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

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    // from_chars reads no leading '+', and it wants narrow characters: the
    // ASCII prefix that can belong to a number is copied (a number longer
    // than the buffer has long lost every digit a double keeps).
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    char buffer[64];
    int length = 0;
    for (; i < text.size() && length < int(sizeof buffer); ++i) {
        const char16_t c = text[i].unicode();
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
