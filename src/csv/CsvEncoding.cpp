/*
 * Maps each export encoding to its command-line name and back by scanning one shared table, so
 * both directions always agree; the reverse lookup ignores case.
 */
#include "csv/CsvEncoding.h"

namespace CsvExport {
namespace {

struct Named {
    Encoding encoding;
    const char* name;
};

constexpr Named names[] = {
    {Encoding::Utf8, "utf-8"},
    {Encoding::Utf8Bom, "utf-8-bom"},
    {Encoding::Gb18030, "gb18030"},
};

} // namespace

QString encodingName(Encoding encoding)
{
    for (const Named& n : names) {
        if (n.encoding == encoding)
            return QLatin1String(n.name);
    }
    // Reached only for an encoding with no table entry, which then yields an empty string.
    return QString();
}

bool encodingFromName(const QString& name, Encoding* encoding)
{
    for (const Named& n : names) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *encoding = n.encoding;
            return true;
        }
    }
    // On failure `*encoding` is left as the caller had it.
    return false;
}

} // namespace CsvExport
