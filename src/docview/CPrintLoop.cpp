/*
 * Runs a view's printing hooks over a paged device for three kinds of job: printing, print preview
 * and PDF export. Each job fills a CPrintInfo and lets OnPreparePrinting accept or refuse it. It
 * then hands a device to run, which calls OnBeginPrinting, then OnPrint for each page, then
 * OnEndPrinting. Printing and preview share one printer. JobOrientation turns that printer to the
 * view's orientation for the job only.
 */
#include "docview/CPrintLoop.h"

#include "docview/CDocument.h"
#include "docview/CPrintInfo.h"
#include "docview/CView.h"
#include "docview/CWinApp.h"
#include "docview/DialogSeam.h"
#include "print/PdfFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

QString jobTitle(const CView& view)
{
    const CDocument* doc = view.GetDocument();
    // The title without its last suffix: "report.v2.csv" gives "report.v2". Empty for a view
    // without a document.
    return doc ? QFileInfo(doc->GetTitle()).completeBaseName() : QString();
}

// The orientation a job of `view` prints on: the view's own until the user
// chose one in print setup.
std::optional<QPageLayout::Orientation> jobOrientation(const CView& view)
{
    const CWinApp* app = CWinApp::instance();
    // Once the user has picked an orientation in print setup, every job keeps the printer's
    // orientation.
    if (app && app->printOrientationChosen())
        return std::nullopt;
    return view.printOrientation();
}

// Turns the shared printer to the job's orientation for one job and back
// afterwards, so a chart printed across the paper leaves the report's pages
// upright; a turn the user made in the job's own dialogs stays.
class JobOrientation
{
public:
    JobOrientation(const CView& view, QPrinter& printer) : printer(printer)
    {
        const auto wanted = jobOrientation(view);
        // No preference, or the printer already faces that way: previous stays empty, so the
        // destructor leaves the printer alone.
        if (!wanted || *wanted == printer.pageLayout().orientation())
            return;
        previous = printer.pageLayout().orientation();
        set = *wanted;
        printer.setPageOrientation(*wanted);
    }
    ~JobOrientation()
    {
        // Turns back only if the printer still has the orientation set here, so a turn the user
        // made during the job is kept.
        if (previous && printer.pageLayout().orientation() == set)
            printer.setPageOrientation(*previous);
    }
    JobOrientation(const JobOrientation&) = delete;
    JobOrientation& operator=(const JobOrientation&) = delete;

private:
    QPrinter& printer;
    std::optional<QPageLayout::Orientation> previous;
    QPageLayout::Orientation set = QPageLayout::Portrait;
};

} // namespace

QPrinter& CPrintLoop::sharedPrinter()
{
    if (CWinApp* app = CWinApp::instance())
        return app->printer();
    static QPrinter own(QPrinter::HighResolution);
    return own;
}

bool CPrintLoop::run(CView& view, QPagedPaintDevice& device, CPrintInfo& info)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Reset because the preview reuses one info for each pass, and an earlier pass may have
    // cleared it.
    info.continuePrinting = true;
    view.OnBeginPrinting(&painter, &info);
    // A job whose length the view did not tell prints one page.
    const int last = info.GetMaxPage() > 0 ? info.GetMaxPage() : info.GetMinPage();
    const int from = std::max(info.GetMinPage(), info.fromPage);
    // Clamps the asked range to the job. With 5 pages, 0 to 0 prints pages 1 to 5, and 3 to 9
    // prints pages 3 to 5.
    const int to = info.toPage > 0 ? std::min(last, info.toPage) : last;
    bool pagesBegun = true;
    for (int page = from; page <= to && info.continuePrinting; ++page) {
        // The first page is open once begin succeeds. Each later page needs newPage, and a failure
        // there stops the job.
        if (page != from && !device.newPage()) {
            pagesBegun = false;
            break;
        }
        info.currentPage = page;
        // Saved and restored around each page so a transform or pen set on one page does not carry
        // into the next.
        painter.save();
        view.OnPrint(&painter, &info);
        painter.restore();
    }
    view.OnEndPrinting(&painter, &info);
    const bool ended = painter.end();
    return pagesBegun && ended;
}

CPrintLoop::Result CPrintLoop::print(CView& view, bool direct)
{
    QPrinter& printer = sharedPrinter();
    const JobOrientation orientation(view, printer);
    CPrintInfo info(CPrintInfo::Target::Printer);
    info.direct = direct;
    info.printer = &printer;
    if (!view.OnPreparePrinting(&info))
        return Result::NotPrinted;
    // Only an explicit range is passed on; otherwise the zero bounds mean the whole job.
    if (printer.printRange() == QPrinter::PageRange) {
        info.fromPage = printer.fromPage();
        info.toPage = printer.toPage();
    }
    printer.setDocName(jobTitle(view));
    // Qt's print to file writes the file itself, in place: ours goes
    // through a temporary name like every file the program writes.
    bool done = false;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        done = pdffile::write(printer.outputFileName(), jobTitle(view), printer.pageLayout(),
                              [&](QPdfWriter& writer) { return run(view, writer, info); });
    else
        done = run(view, printer, info);
    return done ? Result::Printed : Result::Failed;
}

CPrintLoop::Result CPrintLoop::preview(CView& view)
{
    QPrinter& printer = sharedPrinter();
    const JobOrientation orientation(view, printer);
    CPrintInfo info(CPrintInfo::Target::Preview);
    info.printer = &printer;
    if (!view.OnPreparePrinting(&info))
        return Result::NotPrinted;
    QPrintPreviewDialog dialog(&printer, view.window());
    dialog.setWindowTitle(jobTitle(view));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* shown) { run(view, *shown, info); });
    uilib::runModal(dialog);
    return Result::Printed;
}

CPrintLoop::Result CPrintLoop::exportPdf(CView& view, const QString& path, const QPageLayout& layout, const QString& caption,
                           QString* error)
{
    CPrintInfo info(CPrintInfo::Target::Pdf);
    info.outputPath = path;
    info.outputCaption = caption;
    if (const CDocument* doc = view.GetDocument(); doc && !doc->GetPathName().isEmpty()) {
        const QFileInfo file(doc->GetPathName());
        info.outputSuggestion = file.dir().filePath(file.completeBaseName() + QStringLiteral(".pdf"));
    }
    // An empty path after preparation means the file dialog was cancelled.
    if (!view.OnPreparePrinting(&info) || info.outputPath.isEmpty())
        return Result::NotPrinted;
    QPageLayout paper = layout;
    // The orientation goes into a copy of the layout, not into the shared printer, so nothing
    // needs turning back.
    if (const auto orientation = jobOrientation(view))
        paper.setOrientation(*orientation);
    const bool written = pdffile::write(info.outputPath, jobTitle(view), paper,
                                        [&](QPdfWriter& writer) { return run(view, writer, info); }, error);
    return written ? Result::Printed : Result::Failed;
}
