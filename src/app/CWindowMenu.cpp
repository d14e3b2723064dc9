/*
 * Gives a multiple-document frame a Window menu that tiles or cascades its visible subwindows,
 * plus a dialog listing them. Both the menu and the dialog see only subwindows that are not
 * hidden, in creation order. The menu re-enables its actions each time it opens. The dialog stores
 * each subwindow's pointer in its list row, and reads it back to activate or close that window.
 */
#include "app/CWindowMenu.h"

#include "docview/CMDIFrameWnd.h"
#include "docview/DialogSeam.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every text here comes from the WindowMenu module of the language texts.
QString text(int key)
{
    return langText(langkeys::WindowMenu, key);
}

} // namespace

CWindowMenu::CWindowMenu(CMDIFrameWnd* frame) : QMenu(text(langkeys::WindowMenuKey::Menu), frame), frame(frame)
{
    setObjectName(QStringLiteral("windowMenu"));
    tileHorizontallyAction = addAction(text(langkeys::WindowMenuKey::TileHorizontally),
                                       this, [this] { tile(Qt::Horizontal); });
    tileVerticallyAction = addAction(text(langkeys::WindowMenuKey::TileVertically), this,
                                     [this] { tile(Qt::Vertical); });
    cascadeAction = addAction(text(langkeys::WindowMenuKey::Cascade), this, [this] { cascade(); });
    addSeparator();
    windowListAction = addAction(text(langkeys::WindowMenuKey::WindowList), this, [this] { OnWindowList(); });
    // Checked afresh each time the menu opens. Tiling and cascading need at least two visible
    // windows, and the list needs one.
    connect(this, &QMenu::aboutToShow, this, [this] {
        const qsizetype open = windows().size();
        for (QAction* action : {tileHorizontallyAction, tileVerticallyAction, cascadeAction})
            action->setEnabled(open > 1);
        windowListAction->setEnabled(open > 0);
    });
}

// Creation order keeps the tiling order the same each time, whichever window is active.
QList<QMdiSubWindow*> CWindowMenu::windows() const
{
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (!window->isHidden())
            shown << window;
    return shown;
}

void CWindowMenu::tile(Qt::Orientation bands)
{
    const QList<QMdiSubWindow*> open = windows();
    if (open.isEmpty())
        return;
    frame->setWindowsArranged(true);
    QMdiArea* area = frame->mdiArea();
    QMdiSubWindow* active = area->activeSubWindow();
    const QRect space = area->viewport()->rect();
    const int n = int(open.size());
    // For a height of 100 and three windows, the tops are 0, 33 and 66 and the bottoms are 33, 66
    // and 100. That gives heights of 33, 33 and 34 with no gap.
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* window = open[i];
        // Restored first, so a maximized or minimized window takes the band's geometry.
        window->showNormal();
        // Bands share the space to the pixel: the last takes what the
        // division leaves.
        if (bands == Qt::Horizontal) {
            const int top = space.height() * i / n;
            const int bottom = space.height() * (i + 1) / n;
            window->setGeometry(space.left(), space.top() + top, space.width(), bottom - top);
        } else {
            const int left = space.width() * i / n;
            const int right = space.width() * (i + 1) / n;
            window->setGeometry(space.left() + left, space.top(), right - left, space.height());
        }
    }
    // The window that was active before tiling is made active again.
    if (active)
        area->setActiveSubWindow(active);
}

void CWindowMenu::cascade()
{
    const QList<QMdiSubWindow*> open = windows();
    if (open.isEmpty())
        return;
    frame->setWindowsArranged(true);
    // Each window is brought back to normal size before the area cascades them.
    for (QMdiSubWindow* window : open)
        window->showNormal();
    frame->mdiArea()->cascadeSubWindows();
}

void CWindowMenu::OnWindowList()
{
    CWindowListDlg dialog(frame, frame);
    uilib::runModal(dialog);
}

CWindowListDlg::CWindowListDlg(CMDIFrameWnd* frame, QWidget* parent) : QDialog(parent), frame(frame)
{
    setWindowTitle(text(langkeys::WindowMenuKey::ListTitle));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("windowList"));
    activateButton = new QPushButton(text(langkeys::WindowMenuKey::Activate), this);
    activateButton->setDefault(true);
    closeButton = new QPushButton(text(langkeys::WindowMenuKey::CloseWindow), this);
    doneButton = new QPushButton(text(langkeys::WindowMenuKey::Done), this);
    connect(activateButton, &QPushButton::clicked, this, &CWindowListDlg::OnActivate);
    connect(closeButton, &QPushButton::clicked, this, &CWindowListDlg::OnCloseWindow);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, this, &CWindowListDlg::OnActivate);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(activateButton);
    buttons->addWidget(closeButton);
    buttons->addStretch();
    buttons->addWidget(doneButton);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(520, 300);
    fill();
}

void CWindowListDlg::fill()
{
    list->clear();
    QMdiArea* area = frame->mdiArea();
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
        if (window->isHidden())
            continue;
        auto* item = new QListWidgetItem(window->windowTitle(), list);
        // Kept as a QObject pointer so chosen() can cast it back; the cast gives null for anything
        // that is not a subwindow.
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(window));
        // The active window starts selected; with none active, the first row is chosen instead.
        if (window == area->activeSubWindow())
            list->setCurrentItem(item);
    }
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
    // With nothing listed, only Done stays usable.
    activateButton->setEnabled(list->count() > 0);
    closeButton->setEnabled(list->count() > 0);
}

QMdiSubWindow* CWindowListDlg::chosen() const
{
    const QListWidgetItem* item = list->currentItem();
    // Null when no row is current, so both buttons do nothing then.
    return item ? qobject_cast<QMdiSubWindow*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

void CWindowListDlg::OnActivate()
{
    if (QMdiSubWindow* window = chosen()) {
        frame->mdiArea()->setActiveSubWindow(window);
        accept();
    }
}

void CWindowListDlg::OnCloseWindow()
{
    // A guarded pointer: it turns null if closing destroys the window.
    const QPointer<QMdiSubWindow> window = chosen();
    if (!window)
        return;
    window->close();
    // A changed file asks first; whether it went or stayed, the list shows
    // what is open now.
    fill();
}
