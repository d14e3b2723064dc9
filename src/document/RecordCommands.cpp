#include "document/RecordCommands.h"

#include "document/CDataQueryDlg.h"
#include "document/CVantrelDoc.h"
#include "store/OutputNames.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <vector>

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

QString queryText(int key)
{
    return langText(langkeys::QueryDlg, key);
}

// Copies [start, end] into a new file beside the user's; its path goes to
// `newPath`. False when the dialog should stay open (no record in the
// range); every failure is said under QueryDlg 6.
bool extractRange(CVantrelDoc& doc, QWidget& dialog, const QDateTime& start, const QDateTime& end, QString& newPath)
{
    // A free name: a second query in the same second would otherwise meet
    // the first one's file and fail, or worse open that file as its own.
    const QString path = queryOutputPath(doc.userFilePath, QDateTime::currentSecsSinceEpoch());
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    ProgressRunner progress(&dialog, queryText(langkeys::QueryDlgKey::Title), queryText(langkeys::QueryDlgKey::Cancel));
    const qint64 total = doc.recordCount;
    const CDataOperator::ExtractResult result = doc.extractTimeRange(
        path, start.toString(format), end.toString(format),
        [&progress, total](qint64 copied) { return progress.report(copied, std::max(total, copied)); });
    const QString failed = queryText(langkeys::QueryDlgKey::Failed);
    switch (result) {
    case CDataOperator::Extracted:
        newPath = path;
        return true;
    case CDataOperator::ExtractCancelled:
        return true; // the store removed what it had begun
    case CDataOperator::NoneInRange:
    case CDataOperator::TableEmpty:
        uilib::showMessage(&dialog, failed + QStringLiteral("\n\n") + queryText(langkeys::QueryDlgKey::NoneInRange));
        return false;
    case CDataOperator::ExtractError:
        break;
    }
    // The store removed the file it began, so there is nothing to open.
    uilib::showMessageWithDetail(&dialog, failed, QStringLiteral("%1 could not be written.").arg(path));
    return true;
}

} // namespace

std::vector<int> selectedRows(const QTableView& grid)
{
    std::vector<int> rows;
    const QAbstractItemModel* model = grid.model();
    const QItemSelectionModel* selection = grid.selectionModel();
    if (!model || !selection)
        return rows;
    // From the selection's ranges, not its cells: the status bar asks at
    // every change of the selection, and a whole page of 100000 rows
    // selected is one range but 800000 cells.
    const int rowCount = model->rowCount();
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rowCount - 1); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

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
    QItemSelectionModel* selection = grid.selectionModel();
    if (!model || model->columnCount() == 0 || !selection)
        return;
    // Every row the user sees selected, whichever was picked first: row r
    // of the grid is record r of the page, so of two records that share a
    // key the one the user chose goes.
    const std::vector<int> rows = selectedRows(grid);
    if (rows.empty())
        return;
    const qint64 firstKey = doc.page().records[size_t(rows.front())].key;
    const QString question = rows.size() == 1
        ? formatLangText(infoText(langkeys::InfoDlgKey::DeleteQuestion), {firstKey})
        : formatLangText(infoText(langkeys::InfoDlgKey::DeleteManyQuestion), {qint64(rows.size())});
    if (uilib::showCaptionedMessage(mainWindow(grid.window()), infoText(langkeys::InfoDlgKey::DeleteCaption),
                                    question, uilib::MessageButtons::OkCancel)
        != uilib::MessageAnswer::Ok)
        return;
    switch (doc.deleteRecords(rows)) {
    case CVantrelDoc::Edited:
        break;
    case CVantrelDoc::RecordGone:
        // Another program or window deleted it first; the page shows the
        // file as it is now.
        if (rows.size() == 1) {
            uilib::showMessage(grid.window(), formatLangText(infoText(langkeys::InfoDlgKey::RecordGone), {firstKey}));
            return;
        }
        [[fallthrough]];
    default:
        uilib::showMessage(grid.window(), infoText(langkeys::InfoDlgKey::DeleteFailed));
        return;
    }
    // Nothing stays selected: the rows that moved up into the places of
    // the deleted ones were never chosen, and a second Delete must not
    // take them.
    selection->clearSelection();
}

void OnQueryData(CVantrelDoc& doc, QWidget* owner)
{
    if (doc.fileKind != SampleData) {
        uilib::showMessage(owner, langText(langkeys::QueryDlg, langkeys::QueryDlgKey::SampleDataOnly));
        return;
    }
    QDateTime first;
    QDateTime last;
    doc.recordTimeSpan(first, last);
    CDataQueryDlg dialog(owner, first, last);
    // A range dragged in the overview goes before the remembered one.
    QDateTime selectedStart;
    QDateTime selectedEnd;
    if (doc.overview().selectedTimes(selectedStart, selectedEnd))
        dialog.offerRange(selectedStart, selectedEnd);
    QString newPath;
    // The extraction runs from the dialog's OK, so a range without records
    // keeps the dialog open for the user to mend it.
    dialog.setRangeCheck([&](const QDateTime& start, const QDateTime& end) {
        return extractRange(doc, dialog, start, end, newPath);
    });
    if (uilib::runModal(dialog) != QDialog::Accepted || newPath.isEmpty())
        return;
    if (CWinApp* app = CWinApp::instance())
        app->OpenDocumentFile(newPath);
}

} // namespace recordcommands
