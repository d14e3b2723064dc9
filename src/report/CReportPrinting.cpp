/*
 * Carries a print job of the report view through its stages: prepare turns away anything but a
 * sampled-data document, begin lays the document's store out for the device and sets the job's
 * pages, and print draws one page with the painter that begin laid out. The narrow-paper flag is
 * reset in prepare and set in begin, so the notice shows at most once per job however often begin
 * runs.
 */
#include "report/CReportPrinting.h"

#include "document/CVantrelDoc.h"
#include "docview/CPrintInfo.h"
#include "docview/CView.h"
#include "docview/MessageSeam.h"
#include "print/ReportPrintSource.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

namespace {

constexpr char unit[] = "EditWnd/VantrelView";

QString printText(int key)
{
    return langText(langkeys::PrintDlg, key);
}

} // namespace

bool CReportPrinting::prepare(CView& view, const CVantrelDoc* doc, CPrintInfo* info)
{
    // A null document counts as the wrong kind: it gets the same message and no job.
    if (!doc || doc->fileKind != SampleData) {
        uilib::showMessage(view.window(), printText(langkeys::PrintDlgKey::SampleDataOnly));
        return false;
    }
    // Reset here and not in begin, because begin may run more than once in one job.
    narrowPaperShown = false;
    return view.DoPreparePrinting(info);
}

void CReportPrinting::begin(CView& view, const CVantrelDoc* doc, QPainter* device, CPrintInfo* info)
{
    const bool laidOut =
        doc && painter.begin(*device, ReportPrintSource::fromStore(doc->store(), doc->fileTitle,
                                                                   printText(langkeys::PageFooterFormat)));
    if (!laidOut) {
        // The loop prints one blank page.
        VLOG_ERROR(unit, "Get data from document failed .");
        return;
    }
    const CReportPrintLayout& layout = *painter.layout();
    // With no pages laid out, the job's maximum page is left as it was.
    if (layout.pageCount() > 0)
        info->SetMaxPage(layout.pageCount());
    // The preview lays out again whenever it draws its pages; the paper
    // is the same, and so is the answer.
    if (layout.tooNarrow() && !narrowPaperShown) {
        narrowPaperShown = true;
        uilib::showMessage(&view, printText(langkeys::PrintDlgKey::PaperTooNarrow));
    }
}

void CReportPrinting::print(QPainter* device, CPrintInfo* info)
{
    // Needs begin to have run first for this job, as the painter draws from the layout begin made.
    painter.paintPage(*device, info->currentPage, info->GetMaxPage());
}
