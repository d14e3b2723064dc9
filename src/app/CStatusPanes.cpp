/*
 * Creates three permanent, centred status-bar labels and keeps them in step with one document and,
 * optionally, one report view. follow drops the earlier connections, connects to the new
 * document's record and page signals and the view's selection signal, and fills the panes at once
 * rather than waiting for the next signal. Document and view are held through QPointer, so a
 * destroyed one reads as null and its panes clear.
 */
#include "app/CStatusPanes.h"

#include "document/CVantrelDoc.h"
#include "document/RecordCommands.h"
#include "report/CVantrelView.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QLabel>
#include <QStatusBar>

namespace {

QString format(int key, std::initializer_list<long long> numbers)
{
    return formatLangText(langText(langkeys::OtherMsg, key), numbers);
}

QLabel* pane(QStatusBar* bar, const char* name)
{
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 0, 8, 0);
    bar->addPermanentWidget(label);
    return label;
}

} // namespace

CStatusPanes::CStatusPanes(QStatusBar* bar) : QObject(bar)
{
    selection = pane(bar, "selectionPane");
    records = pane(bar, "recordsPane");
    page = pane(bar, "pagePane");
}

void CStatusPanes::follow(CVantrelDoc* followed, CVantrelView* shownIn)
{
    // Disconnecting first keeps a file followed earlier from writing into the panes once another
    // is in front.
    for (const QMetaObject::Connection& c : connections)
        disconnect(c);
    connections.clear();
    doc = followed;
    view = shownIn;
    if (doc) {
        connections << connect(doc, &CVantrelDoc::recordsChanged, this, &CStatusPanes::showRecords)
                    << connect(doc, &CVantrelDoc::pageChanged, this, &CStatusPanes::showPage);
        showRecords(doc->recordCount);
        showPage(doc->currentPage, doc->pageCount);
    } else {
        records->clear();
        page->clear();
    }
    if (view)
        connections << connect(view, &CVantrelView::recordSelectionChanged, this, &CStatusPanes::showSelection);
    showSelection();
}

void CStatusPanes::showRecords(int count)
{
    records->setText(format(langkeys::OtherMsgKey::RecordCount, {count}));
}

void CStatusPanes::showPage(int shown, int pages)
{
    page->setText(format(langkeys::OtherMsgKey::PagePosition, {shown, pages}));
}

void CStatusPanes::showSelection()
{
    const std::vector<int> rows = view ? recordcommands::selectedRows(*view->grid()) : std::vector<int>();
    if (rows.empty() || !doc) {
        selection->clear();
    } else if (rows.size() == 1) {
        const auto& pageRecords = doc->page().records;
        // The selected row indexes the current page's records; a row past the loaded page clears
        // the pane instead of reading out of range.
        const size_t row = size_t(rows.front());
        if (row < pageRecords.size())
            selection->setText(format(langkeys::OtherMsgKey::SelectedKey, {pageRecords[row].key}));
        else
            selection->clear();
    } else {
        selection->setText(format(langkeys::OtherMsgKey::SelectedCount, {qint64(rows.size())}));
    }
}
