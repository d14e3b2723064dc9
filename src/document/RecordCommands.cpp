#include "document/RecordCommands.h"

#include "document/CDataQueryDlg.h"
#include "document/CVantrelDoc.h"
#include "store/OutputNames.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace recordcommands {
namespace {

QWidget* mainWindow(QWidget* fallback)
{
    CWinApp* app = CWinApp::instance();
    return app && app->mainFrame() ? static_cast<QWidget*>(app->mainFrame()) : fallback;
}

QString infoText(int key)
{
    return langText(langkeys::InfoDlg, key);
}

} // namespace

void OnAddRecord(CVantrelDoc& doc, QTableView& grid)
{
    QAbstractItemModel* model = grid.model();
    if (!model || model->columnCount() == 0)
        return;
    // The document writes, goes to the last page and tells the views; here
    // the record is only brought into sight.
    switch (doc.addRecord()) {
    case CVantrelDoc::Edited:
        break;
    case CVantrelDoc::AddedNotShown:
        uilib::showMessage(mainWindow(grid.window()), infoText(langkeys::InfoDlgKey::PageLoadFailed));
        return;
    default:
        uilib::showMessage(grid.window(), infoText(langkeys::InfoDlgKey::AddFailed));
        return;
    }
    // The new key is the largest, so its row is the last.
    const QModelIndex index = model->index(model->rowCount() - 1, 0);
    grid.scrollTo(index);
    grid.setCurrentIndex(index);
}

void OnDeleteRecord(CVantrelDoc& doc, QTableView& grid)
{
    QAbstractItemModel* model = grid.model();
    if (!model || model->columnCount() == 0 || !grid.selectionModel())
        return;
    const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.front().row();
    if (row < 0 || row >= model->rowCount())
        return;
    if (uilib::showCaptionedMessage(mainWindow(grid.window()), infoText(langkeys::InfoDlgKey::DeleteCaption),
                                    infoText(langkeys::InfoDlgKey::DeleteQuestion), uilib::MessageButtons::OkCancel)
        != uilib::MessageAnswer::Ok)
        return;
    // Row r of the grid is record r of the page, so of two records that
    // share a key the one the user chose goes.
    if (doc.deleteRecord(row) != CVantrelDoc::Edited)
        uilib::showMessage(grid.window(), infoText(langkeys::InfoDlgKey::DeleteFailed));
}

void OnQueryData(CVantrelDoc& doc, QWidget* owner)
{
    if (doc.fileKind != SampleData) {
        uilib::showMessage(owner, langText(langkeys::QueryDlg, langkeys::QueryDlgKey::SampleDataOnly));
        return;
    }
    CDataQueryDlg dialog(owner);
    if (uilib::runModal(dialog) != QDialog::Accepted)
        return;
    if (dialog.startTime.toSecsSinceEpoch() > dialog.endTime.toSecsSinceEpoch()) {
        uilib::showMessage(owner, langText(langkeys::QueryDlg, langkeys::QueryDlgKey::StartAfterEnd));
        return;
    }
    // A free name: a second query in the same second would otherwise meet
    // the first one's file and fail, or worse open that file as its own.
    const QString path = queryOutputPath(doc.userFilePath, QDateTime::currentSecsSinceEpoch());
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    ProgressRunner progress(mainWindow(owner), langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Title),
                            langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Cancel));
    const qint64 total = doc.recordCount;
    const CDataOperator::ExtractResult result = doc.extractTimeRange(
        path, dialog.startTime.toString(format), dialog.endTime.toString(format),
        [&progress, total](qint64 copied) { return progress.report(copied, std::max(total, copied)); });
    if (result == CDataOperator::ExtractCancelled)
        return; // the store removed what it had begun
    if (result != CDataOperator::Extracted) {
        // The store removed the file it began, so there is nothing to open:
        // opening the path anyway would only log a missing file, or open
        // an older file of that name as if it were this query's result.
        uilib::showMessage(owner, langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Failed));
        return;
    }
    if (CWinApp* app = CWinApp::instance())
        app->OpenDocumentFile(path);
}

} // namespace recordcommands
