/*
 * Gives views their defaults: an update repaints, and screen painting and printing both draw
 * through OnDraw. Print preparation is chosen by the job's target. The destructor takes the view
 * out of its document's list.
 */
#include "docview/CView.h"

#include "docview/CDocument.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CPrintInfo.h"
#include "docview/DialogSeam.h"
#include "docview/FileDialogSeam.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView()
{
    if (document)
        document->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    // Walks up through every ancestor, since the view may sit inside other widgets below its
    // frame.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CMDIChildWnd*>(w))
            return frame;
    }
    return nullptr;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, long, QObject*)
{
    update();
}

void CView::OnDraw(QPainter*) {}

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(&painter);
}

bool CView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CView::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CView::OnPrint(QPainter* painter, CPrintInfo*)
{
    OnDraw(painter);
}

void CView::OnEndPrinting(QPainter*, CPrintInfo*) {}

bool CView::DoPreparePrinting(CPrintInfo* info)
{
    switch (info->target) {
    case CPrintInfo::Target::Preview:
        return true;
    case CPrintInfo::Target::Printer: {
        // A direct job or a missing printer skips the dialog; then only whether a printer exists
        // decides.
        if (info->direct || !info->printer)
            return info->printer != nullptr;
        QPrintDialog dialog(info->printer, window());
        // Enables page ranges, which print reads back from the printer, and Qt's print to file.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        return uilib::runModal(dialog) == QDialog::Accepted;
    }
    case CPrintInfo::Target::Pdf:
        if (info->outputPath.isEmpty()) {
            QString path = uilib::getSaveFileName(window(), info->outputCaption, info->outputSuggestion,
                                                  QStringLiteral("PDF (*.pdf)"));
            // Appends .pdf unless the name already ends in it, in any letter case: "q1" becomes
            // "q1.pdf", and "q1.PDF" stays as it is.
            if (!path.isEmpty() && QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) != 0)
                path += QStringLiteral(".pdf");
            info->outputPath = path;
        }
        return !info->outputPath.isEmpty();
    }
    return false;
}
