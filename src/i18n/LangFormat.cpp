/*
 * Fills numbers into language texts and lists the printf conversions a text holds. The two
 * functions share no state: formatLangText expands only "%d" and "%%", and placeholderPattern
 * scans the full printf syntax.
 */
#include "i18n/LangFormat.h"

QString formatLangText(const QString& format, std::initializer_list<long long> numbers)
{
    QString out;
    out.reserve(format.size() + 8);
    auto next = numbers.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            const QChar conversion = format[i + 1];
            if (conversion == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // Numbers are used in order; for example, "Page %d of %d" with {3, 9} gives "Page 3 of
            // 9", and any numbers left over are ignored.
            if (conversion == u'd' && next != numbers.end()) {
                out += QString::number(*next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString placeholderPattern(const QString& text)
{
    static const QString flags = QStringLiteral("-+ #0'");
    static const QString lengths = QStringLiteral("hljztLqI");
    QString pattern;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        qsizetype j = i + 1;
        if (j < text.size() && text[j] == u'%') {
            i = j;
            continue;
        }
        // Flags, then width and precision, then length letters; for example, "%-5.2lld" scans to
        // the 'd' and yields "%-5.2lld".
        while (j < text.size() && flags.contains(text[j]))
            ++j;
        while (j < text.size() && (text[j].isDigit() || text[j] == u'*' || text[j] == u'.'))
            ++j;
        while (j < text.size() && lengths.contains(text[j]))
            ++j;
        // The conversion letter ends the placeholder; a '%' at the very end has none.
        const qsizetype end = j < text.size() ? j + 1 : j;
        pattern += text.mid(i, end - i);
        // Moves to the placeholder's last character so the loop's increment resumes right after
        // it.
        i = end - 1;
    }
    return pattern;
}
