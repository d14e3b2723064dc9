/*
 * Runs the print, preview and PDF-export commands of a view through CPrintLoop. When printing or
 * export ends in Failed, it logs the failure under this unit and shows a message over the view's
 * window.
 */
#include "document/PrintCommands.h"

#include "docview/CPrintLoop.h"
#include "docview/CView.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QPrinter>

namespace printcommands {
namespace {

constexpr char unit[] = "EditWnd/VantrelView";

} // namespace

void OnFilePrint(CView& view, bool direct)
{
    if (CPrintLoop::print(view, direct) == CPrintLoop::Result::Failed) {
        VLOG_ERROR(unit, "Print failed .");
        uilib::showMessage(view.window(), langText(langkeys::PrintDlg, langkeys::PrintDlgKey::PrintFailed));
    }
}

void OnFilePrintPreview(CView& view)
{
    CPrintLoop::preview(view);
}

void OnExportPdf(CView& view)
{
    QString error;
    // The page layout comes from the shared printer, so the PDF uses the paper that print setup
    // chose; `error` receives the cause for the log.
    const CPrintLoop::Result result =
        CPrintLoop::exportPdf(view, QString(), CPrintLoop::sharedPrinter().pageLayout(),
                              langText(langkeys::PrintDlg, langkeys::PrintDlgKey::ExportPdfCaption), &error);
    // Only Failed is reported; every other result ends without a message.
    if (result == CPrintLoop::Result::Failed) {
        VLOG_ERROR(unit, QStringLiteral("Export PDF failed: %1").arg(error));
        uilib::showMessage(view.window(), langText(langkeys::ExportDlg, langkeys::ExportDlgKey::CannotWrite));
    }
}

} // namespace printcommands
