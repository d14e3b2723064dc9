#pragma once
#include <QPageLayout>
#include <QString>

class CPrintInfo;
class CView;
class QPagedPaintDevice;
class QPrinter;

// The framework's printing: the print command, the print preview and the
// PDF export of a view, all through one loop. A job runs
//   OnPreparePrinting   once (the print dialog, or the PDF file's name);
//   OnBeginPrinting     once per pass over the pages: the view measures
//                       its content for the device and sets the pages;
//   OnPrint             for every page;
//   OnEndPrinting       after the last page.
// The preview runs a pass each time it draws its pages (opening, page
// setup, orientation), so a view must lay out again in OnBeginPrinting.
// Dialogs go through the dialog and file-dialog seams, so a test answers
// them instead of waiting on them.
class CPrintLoop
{
public:
    enum class Result {
        Printed,
        // The view refused (OnPreparePrinting) or the user cancelled a
        // dialog; the view has told the user what there was to tell.
        NotPrinted,
        // The device or the file failed; nothing was written.
        Failed,
    };

    // The print command: the print dialog on the application's printer
    // (none when `direct`), then every page asked for. A printer that
    // writes a file (Qt's print to file) writes it through a temporary
    // name.
    static Result print(CView& view, bool direct = false);
    // The print preview of every page on the application's printer, with
    // Qt's zoom, page setup and print buttons.
    static Result preview(CView& view);
    // Writes the view's pages as a PDF file on pages of `layout`, asking
    // for the file name (with `caption`) when `path` is empty. *error says
    // why a file was not written.
    static Result exportPdf(CView& view, const QString& path, const QPageLayout& layout,
                          const QString& caption = QString(), QString* error = nullptr);

    // The loop itself, on any paged device: begin, every page of the job,
    // end. False when the device could not be painted on or a page not
    // begun.
    static bool run(CView& view, QPagedPaintDevice& device, CPrintInfo& info);

    // The printer that keeps the print-setup choices for the run: the
    // application's, or one of this process when there is no application
    // (vantrel-cli).
    static QPrinter& sharedPrinter();
};
