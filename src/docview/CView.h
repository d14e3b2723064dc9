#pragma once
#include "docview/CCmdTarget.h"

#include <QPageLayout>
#include <QWidget>

#include <optional>

class CDocument;
class CMDIChildWnd;
class CPrintInfo;
class QPainter;

// A window onto a document. The document tells its views to update; each
// view decides in OnUpdate (or in OnDraw, when it paints itself) whether
// what it shows is out of date. Commands reach the active view first.
class CView : public QWidget, public CCmdTarget
{
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return document; }
    // Set by CDocument::AddView and RemoveView only.
    void setDocument(CDocument* doc) { document = doc; }
    CMDIChildWnd* GetParentFrame() const;

    // Runs once when the frame is first shown; the default is an update.
    virtual void OnInitialUpdate();
    // The default repaints the view, which runs OnDraw. A view whose
    // content is a child widget (a grid, a chart) covers itself, so Qt
    // may never paint it: such views refresh in OnUpdate instead.
    virtual void OnUpdate(CView* sender, long hint, QObject* hintObject);

    // Printing, run by CPrintLoop. OnPreparePrinting runs once per job and
    // may refuse it; the default is DoPreparePrinting. OnBeginPrinting
    // measures for the device and sets the number of pages; OnPrint draws
    // page info->currentPage (the default draws what OnDraw paints);
    // OnEndPrinting follows the last page.
    virtual bool OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(QPainter* painter, CPrintInfo* info);
    virtual void OnPrint(QPainter* painter, CPrintInfo* info);
    virtual void OnEndPrinting(QPainter* painter, CPrintInfo* info);
    // The framework's preparation: the print dialog for a printer (not for
    // a direct print), the file name for a PDF that has none yet. False
    // when the user cancelled.
    bool DoPreparePrinting(CPrintInfo* info);
    // The orientation of the paper the view's content fits, used until the
    // user chooses one in print setup; none (the default) prints on the
    // printer's orientation.
    virtual std::optional<QPageLayout::Orientation> printOrientation() const { return std::nullopt; }

protected:
    virtual void OnDraw(QPainter* painter);
    void paintEvent(QPaintEvent* event) override;

private:
    CDocument* document = nullptr;
};
