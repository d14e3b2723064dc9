/*
 * Runs Find Excursions for a sample-data document. It checks that the store can be read as a trend
 * source and asks the dialog for limits. It runs the search in a worker that can be cancelled,
 * passing along the overview's buckets once that pass is done. On success it stores the limits and
 * the excursions in the document and triggers the curves command so the list shows.
 */
#include "document/ExcursionCommands.h"

#include "document/CExcursionDlg.h"
#include "document/CVantrelDoc.h"
#include "document/WorkerProgress.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/CommandIds.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"
#include "util/Log.h"

#include <QAction>

#include <optional>

namespace excursioncommands {
namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";

QString text(int key)
{
    return langText(langkeys::Excursions, key);
}

} // namespace

void OnFindExcursions(CVantrelDoc& doc)
{
    // Other file kinds return with no message.
    if (doc.fileKind != SampleData)
        return;
    CWinApp* app = CWinApp::instance();
    QWidget* owner = app ? app->mainFrame() : nullptr;
    const TrendSource source = TrendSource::of(doc.store());
    if (!source.usable()) {
        uilib::showMessage(owner, text(langkeys::ExcursionsKey::ReadFailed));
        return;
    }
    // Only when rangeType is 1 does the dialog start from the document's range bounds; otherwise
    // it gets empty strings.
    const bool fixedRange = doc.rangeType == 1;
    CExcursionDlg dialog(source.valueColumns, fixedRange ? doc.rangeMin : QString(),
                         fixedRange ? doc.rangeMax : QString(), owner);
    if (uilib::runModal(dialog) != QDialog::Accepted)
        return;

    // The overview's buckets, once its pass is done, say which stretches
    // can hold a value beyond a limit; a copy, as the window may refresh a
    // bucket after an edit while the worker reads.
    std::optional<CTrendBuckets> buckets;
    if (doc.overview().state() == CTrendOverview::State::Ready)
        buckets = doc.overview().buckets();
    CExcursionSearch search(source, dialog.limits);
    // Stays Cancelled unless the work lambda assigns the search's result, so a run that never
    // finishes counts as cancelled.
    CExcursionSearch::Result result = CExcursionSearch::Cancelled;
    runInWorker(
        owner, text(langkeys::ExcursionsKey::Title), text(langkeys::ExcursionsKey::Cancel),
        [&](const std::function<void(double)>& report) {
            result = search.run(buckets ? &*buckets : nullptr, report);
        },
        [&] { search.cancel(); });
    if (result == CExcursionSearch::Cancelled)
        return;
    // Any outcome other than Found or Cancelled is logged with the search's error text and shown
    // as a read failure.
    if (result != CExcursionSearch::Found) {
        VLOG_ERROR(unit, QStringLiteral("Excursions not read: %1").arg(search.errorText()));
        uilib::showMessage(owner, text(langkeys::ExcursionsKey::ReadFailed));
        return;
    }
    // Limits and results are stored together, so excursionLimits() describes the list shown.
    doc.setExcursions(dialog.limits, search.takeExcursions());
    // The list stands beside the curves.
    if (app)
        if (QAction* curves = app->commandAction(cmd::DrawCurves))
            curves->trigger();
}

} // namespace excursioncommands
