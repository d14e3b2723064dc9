/*
 * Keeps a bounded list of paths without duplicates, newest first, and stores it as numbered keys
 * in one settings group.
 */
#include "docview/CRecentFileList.h"

#include <QSettings>

CRecentFileList::CRecentFileList(int maxSize, QString section)
    : size(maxSize), section(std::move(section))
{
}

void CRecentFileList::ReadList(QSettings& settings)
{
    entries.clear();
    settings.beginGroup(section);
    for (int i = 1; i <= size; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        // Empty and repeated values are skipped, so gaps among File1…FileN close up.
        if (!path.isEmpty() && !entries.contains(path))
            entries.append(path);
    }
    settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    settings.beginGroup(section);
    // The group is cleared first so a shorter list leaves no stale higher-numbered keys.
    settings.remove(QString());
    for (int i = 0; i < entries.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), entries[i]);
    settings.endGroup();
    settings.sync();
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    entries.removeAll(path);
    entries.prepend(path);
    while (entries.size() > size)
        entries.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < entries.size())
        entries.removeAt(index);
}
