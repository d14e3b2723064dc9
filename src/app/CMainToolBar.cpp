/*
 * Gives the toolbar 20-pixel icon-only buttons and builds each tooltip from a command's language
 * text plus the shortcut part of the standard tooltip.
 */
#include "app/CMainToolBar.h"

#include <QAction>

CMainToolBar::CMainToolBar(QWidget* parent) : QToolBar(parent)
{
    setIconSize(QSize(20, 20));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QString CMainToolBar::toolTipFor(int, const QString& libraryTip, const QString& text)
{
    const qsizetype open = libraryTip.indexOf(u'(');
    // With " (Ctrl+O)" the '(' is at index 1, so "Open" gets "(Ctrl+O)" and gives "Open(Ctrl+O)".
    const QString suffix = open > 0 ? libraryTip.mid(open) : QString();
    return text + suffix;
}

QString CMainToolBar::libraryToolTip(const QAction* action)
{
    const QKeySequence keys = action->shortcut();
    if (keys.isEmpty())
        return QString();
    return QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText));
}
