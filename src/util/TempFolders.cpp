/*
 * Builds 99 candidate names: the base name, then base-1 through base-98.
 */
#include "util/TempFolders.h"

QStringList tempFolderNames(const QString& baseName)
{
    QStringList names{baseName};
    for (int n = 1; n <= 98; ++n)
        names << QStringLiteral("%1-%2").arg(baseName).arg(n);
    return names;
}
