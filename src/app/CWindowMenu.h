#pragma once
#include <QDialog>
#include <QMenu>

class CMDIFrameWnd;
class QListWidget;
class QMdiSubWindow;
class QPushButton;

// The Window menu: the open files' windows side by side, as desktop MDI
// programs arrange them. Tile Horizontally stacks them in bands one above
// the other, Tile Vertically sets them in columns next to each other,
// Cascade staggers them; Windows... lists them to bring one to the front
// or close it. Once arranged, the windows keep their places (a file opened
// then comes up beside them, not maximised over them) until one is
// maximised again.
class CWindowMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CWindowMenu(CMDIFrameWnd* frame);

    void tile(Qt::Orientation bands);
    void cascade();
    void OnWindowList();

    QAction* tileHorizontallyAction = nullptr;
    QAction* tileVerticallyAction = nullptr;
    QAction* cascadeAction = nullptr;
    QAction* windowListAction = nullptr;

private:
    // The visible windows, in the order they were opened.
    QList<QMdiSubWindow*> windows() const;
    CMDIFrameWnd* frame;
};

// The list of open windows behind Window > Windows...
class CWindowListDlg : public QDialog
{
    Q_OBJECT
public:
    CWindowListDlg(CMDIFrameWnd* frame, QWidget* parent = nullptr);

    void fill();
    // Brings the chosen window to the front and closes the list.
    void OnActivate();
    // Closes the chosen window (the file's own close, with its question
    // for a changed file); the list stays for the next.
    void OnCloseWindow();

    QListWidget* list = nullptr;
    QPushButton* activateButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* doneButton = nullptr;

private:
    QMdiSubWindow* chosen() const;
    CMDIFrameWnd* frame;
};
