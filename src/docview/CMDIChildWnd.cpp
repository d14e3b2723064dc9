#include "docview/CMDIChildWnd.h"

#include "docview/CDocument.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CView.h"

#include <QCloseEvent>
#include <QMdiArea>

CMDIChildWnd::CMDIChildWnd()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

bool CMDIChildWnd::PreCreateWindow()
{
    return true;
}

void CMDIChildWnd::ActivateFrame(int)
{
    // Maximised only when the others are: beside tiled windows a new one
    // takes a place of its own.
    const auto* frame = mdiArea() ? qobject_cast<CMDIFrameWnd*>(mdiArea()->window()) : nullptr;
    if (frame && frame->windowsArranged())
        show();
    else
        showMaximized();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

CView* CMDIChildWnd::GetActiveView() const
{
    return qobject_cast<CView*>(widget());
}

CDocument* CMDIChildWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CMDIChildWnd::setView(CView* view)
{
    setWidget(view);
}

void CMDIChildWnd::destroyFrame()
{
    QMdiArea* area = mdiArea();
    if (area)
        area->removeSubWindow(this);
    hide();
    deleteLater();
    if (auto* frame = area ? qobject_cast<CMDIFrameWnd*>(area->window()) : nullptr)
        frame->keepTabsMaximised();
}

void CMDIChildWnd::updateTitle()
{
    CDocument* doc = GetActiveDocument();
    if (!doc)
        return;
    const QList<CMDIChildWnd*> frames = doc->frames();
    QString text = doc->GetTitle();
    if (frames.size() > 1)
        text += QStringLiteral(":%1").arg(frames.indexOf(this) + 1);
    // The tab shows the frame's title: a file with changes not yet kept
    // or undone says so wherever it stands among the tabs.
    if (doc->IsModified())
        text += u'*';
    setWindowTitle(text);
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    CDocument* doc = GetActiveDocument();
    if (!doc || doc->isClosing() || doc->frames().size() > 1) {
        event->accept();
        return;
    }
    // The last frame of its document: the document closes, and destroys
    // this frame itself.
    event->ignore();
    doc->OnFileClose();
}
