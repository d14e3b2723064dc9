#pragma once
#include <QString>
#include <QStringList>

// The names a run's temporary folder may take: the base name
// (".../tempFile") and then the base name with "-1" to "-98", in the order
// a starting run tries them. Another run's folder (a window still open, or
// the leftovers of one that crashed) is among them.
QStringList tempFolderNames(const QString& baseName);
