/*
 * Runs Go to Time for sample-data documents. It offers the time of the page's first record, then
 * asks the document for the first record at or after the chosen time, with a cancellable progress
 * window. It shows that record, or a message for the other outcomes.
 */
#include "document/TimeCommands.h"

#include "document/CGoToTimeDlg.h"
#include "document/CVantrelDoc.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

namespace timecommands {
namespace {

QWidget* mainWindow()
{
    CWinApp* app = CWinApp::instance();
    return app ? app->mainFrame() : nullptr;
}

QString text(int key)
{
    return langText(langkeys::GoToTimeDlg, key);
}

// The time of the page's first record, which the dialog offers first.
QDateTime firstTimeOfPage(const CVantrelDoc& doc)
{
    const int column = doc.store().shownTimeColumn();
    // The time column is counted from 1, so 0 or a column past the first record's cells leaves the
    // dialog with an invalid QDateTime.
    if (doc.page().records.empty() || column < 1 || column > doc.page().records.front().cells.size())
        return QDateTime();
    const QString time = doc.page().records.front().cells[column - 1];
    // Only the first 19 characters are parsed, the length of the yyyy-MM-dd HH:mm:ss form, so any
    // longer tail such as fractions of a second is dropped.
    return QDateTime::fromString(time.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void OnGoToTime(CVantrelDoc& doc)
{
    if (doc.fileKind != SampleData)
        return;
    QWidget* owner = mainWindow();
    CGoToTimeDlg dialog(firstTimeOfPage(doc), owner);
    if (uilib::runModal(dialog) != QDialog::Accepted)
        return;
    // Found by bisection where the overview found the times ordered, in a
    // blink; otherwise the pass over the file shows its progress window.
    ProgressRunner progress(owner, text(langkeys::GoToTimeDlgKey::Title), text(langkeys::GoToTimeDlgKey::Cancel));
    qint64 rowid = 0;
    const CDataOperator::SeekResult result =
        doc.findTime(dialog.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), rowid,
                     [&progress] { return progress.report(0, 0, false); });
    switch (result) {
    case CDataOperator::Found:
        // The record was found but cannot be shown when its page fails to load.
        if (!doc.showRecord(rowid))
            uilib::showMessage(owner, langText(langkeys::InfoDlg, langkeys::InfoDlgKey::PageLoadFailed));
        return;
    case CDataOperator::NoneAtOrAfter:
        uilib::showMessage(owner, text(langkeys::GoToTimeDlgKey::NoneAtOrAfter));
        return;
    // Cancelling needs no message.
    case CDataOperator::SeekCancelled:
        return;
    case CDataOperator::SeekError:
        uilib::showMessage(owner, text(langkeys::GoToTimeDlgKey::Failed));
        return;
    }
}

} // namespace timecommands
