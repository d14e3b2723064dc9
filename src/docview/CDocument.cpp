/*
 * Keeps the document's list of views in step with each view's pointer back to it, sends updates to
 * the views, and shuts the document down through one close path. Views join through AddView and
 * leave through RemoveView or OnCloseDocument. OnCloseDocument detaches the views, destroys their
 * frames, leaves the template's list and deletes the document later. The closing flag makes any
 * second call do nothing.
 */
#include "docview/CDocument.h"

#include "docview/CDocTemplate.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CView.h"
#include "docview/CWinApp.h"
#include "docview/CommandIds.h"

#include <QFileInfo>
#include <QMdiArea>

CDocument::CDocument()
{
    onCommand(cmd::FileClose, [this] { OnFileClose(); });
}

CDocument::~CDocument()
{
    for (CView* view : viewList)
        view->setDocument(nullptr);
    if (docTemplate)
        docTemplate->RemoveDocument(this);
}

bool CDocument::OnNewDocument()
{
    return true;
}

bool CDocument::OnOpenDocument(const QString&)
{
    return true;
}

bool CDocument::OnSaveDocument(const QString&)
{
    return true;
}

bool CDocument::SaveModified()
{
    return true;
}

void CDocument::OnCloseDocument()
{
    if (closing)
        return;
    closing = true;
    // Taken before the views are detached, because frames() is built from viewList and would be
    // empty after the clear below.
    const QList<CMDIChildWnd*> closingFrames = frames();
    // The views go with their frames; detach them first so that nothing
    // routes a command or an update to a document on its way out.
    for (CView* view : viewList)
        view->setDocument(nullptr);
    viewList.clear();
    for (CMDIChildWnd* frame : closingFrames)
        frame->destroyFrame();
    if (docTemplate) {
        docTemplate->RemoveDocument(this);
        docTemplate = nullptr;
    }
    if (CWinApp* app = CWinApp::instance())
        app->scheduleCommandUpdate();
    deleteLater();
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, long hint, QObject* hintObject)
{
    // A view may open or close other views while it updates.
    const QList<CView*> current = viewList;
    for (CView* view : current) {
        // The contains check skips views that left the list during an earlier view's update.
        if (view != sender && viewList.contains(view))
            view->OnUpdate(sender, hint, hintObject);
    }
    if (CWinApp* app = CWinApp::instance())
        app->scheduleCommandUpdate();
}

void CDocument::AddView(CView* view)
{
    // Null or already registered views are ignored, so each view is listed once.
    if (!view || viewList.contains(view))
        return;
    viewList.append(view);
    view->setDocument(this);
}

void CDocument::RemoveView(CView* view)
{
    if (viewList.removeOne(view))
        view->setDocument(nullptr);
}

QList<CMDIChildWnd*> CDocument::frames() const
{
    QList<CMDIChildWnd*> result;
    for (CView* view : viewList) {
        CMDIChildWnd* frame = view->GetParentFrame();
        // Two views in one frame list that frame once.
        if (frame && !result.contains(frame))
            result.append(frame);
    }
    return result;
}

void CDocument::SetPathName(const QString& path, bool addToRecentFiles)
{
    pathName = path;
    // The title is the last path component: "/data/q1.csv" gives "q1.csv".
    SetTitle(QFileInfo(path).fileName());
    if (addToRecentFiles) {
        if (CWinApp* app = CWinApp::instance())
            app->AddToRecentFileList(path);
    }
}

void CDocument::SetTitle(const QString& newTitle)
{
    // No signal when nothing changed, so listeners redo titles only on a real change.
    if (title == newTitle)
        return;
    title = newTitle;
    emit titleChanged();
}
