/*
 * Lists the document's excursions in a six-column tree and keeps the list in step with the
 * document. setDocument moves the excursionsChanged connection to the new document and refills the
 * list. refresh rebuilds every row and shows or hides the widget. A click or activation on a row
 * opens that excursion's first record, and Save writes the same rows as CSV through a save file.
 * The document is held through a QPointer, so each handler checks it before use.
 */
#include "curves/CExcursionList.h"

#include "document/CVantrelDoc.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Every text of this widget comes from the Excursions section of the language texts.
QString text(int key)
{
    return langText(langkeys::Excursions, key);
}

} // namespace

CExcursionList::CExcursionList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("excursionList"));
    countLabel = new QLabel(this);
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headers;
    // Six headers come from six consecutive keys starting at SideHeader, in the same order as the
    // six texts each row is built with in refresh.
    for (int key = langkeys::ExcursionsKey::SideHeader; key < langkeys::ExcursionsKey::SideHeader + 6; ++key)
        headers << text(key);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    saveButton = new QPushButton(text(langkeys::ExcursionsKey::SaveCsv), this);
    closeButton = new QPushButton(text(langkeys::ExcursionsKey::Close), this);
    // The clicked item's position in the tree is its index into the document's excursions, because
    // refresh adds the rows in that order.
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        showExcursion(list->indexOfTopLevelItem(item));
    });
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        showExcursion(list->indexOfTopLevelItem(item));
    });
    connect(saveButton, &QPushButton::clicked, this, &CExcursionList::OnSaveCsv);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (document)
            document->clearExcursions();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(countLabel);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    // Stays hidden until refresh finds limits with a column.
    hide();
}

void CExcursionList::setDocument(CVantrelDoc* doc)
{
    // Drops every connection from the old document to this widget, so a replaced document's
    // excursionsChanged no longer refills this list.
    if (document)
        disconnect(document, nullptr, this, nullptr);
    document = doc;
    if (doc)
        connect(doc, &CVantrelDoc::excursionsChanged, this, &CExcursionList::refresh);
    // Also runs with a null document, which empties and hides the list.
    refresh();
}

void CExcursionList::refresh()
{
    // Cleared before the visibility test, so a hidden list keeps no stale rows.
    list->clear();
    // The list shows whenever the limits name a column, even with zero excursions found; then the
    // tree is empty and the label ends in 0.
    const bool any = document && !document->excursionLimits().column.isEmpty();
    setVisible(any);
    if (!any)
        return;
    const std::vector<Excursion>& found = document->excursions();
    // The column and the count label fill %1 and %2, then the count fills %3; for column Temp and
    // 12 runs this gives "Temp <label>  12".
    countLabel->setText(QStringLiteral("%1 %2  %3").arg(document->excursionLimits().column,
                                                        text(langkeys::ExcursionsKey::CountLabel))
                            .arg(found.size()));
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(found.size()));
    for (const Excursion& e : found) {
        auto* item = new QTreeWidgetItem(QStringList{
            text(e.side == Excursion::Above ? langkeys::ExcursionsKey::Above : langkeys::ExcursionsKey::Below),
            e.start, e.end, e.secondsText(), e.extremeText, QString::number(e.records)});
        // Columns 3 to 5 (seconds, extreme and records) hold numbers and are right-aligned.
        for (int c = 3; c < 6; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    list->addTopLevelItems(items);
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
}

void CExcursionList::showExcursion(int row)
{
    // Rejects row -1, which indexOfTopLevelItem returns for an item not in the tree, and any row
    // past the document's excursions.
    if (!document || row < 0 || size_t(row) >= document->excursions().size())
        return;
    const Excursion& e = document->excursions()[size_t(row)];
    // indexOf gives the position of the limits column among the page's columns, or -1 when the
    // page lacks it.
    const int column = int(document->page().columns.indexOf(document->excursionLimits().column));
    if (!document->showRecord(e.firstRowid, column))
        uilib::showMessage(window(), langText(langkeys::InfoDlg, langkeys::InfoDlgKey::PageLoadFailed));
}

bool CExcursionList::saveCsv(const QString& path) const
{
    if (!document)
        return false;
    // QSaveFile replaces `path` only on commit, so a failed save leaves any existing file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray csv = excursionCsvHeader().toUtf8() + '\n';
    for (const Excursion& e : document->excursions())
        csv += excursionCsvLine(e).toUtf8() + '\n';
    file.write(csv);
    // commit also fails when an earlier write failed, so its result stands for the whole save.
    return file.commit();
}

void CExcursionList::OnSaveCsv()
{
    if (!document)
        return;
    const QString path = uilib::getSaveFileName(window(), text(langkeys::ExcursionsKey::SaveCsv), QString(),
                                                text(langkeys::ExcursionsKey::CsvFilter));
    // An empty path saves nothing and shows no message.
    if (path.isEmpty())
        return;
    if (!saveCsv(path))
        uilib::showMessage(window(), text(langkeys::ExcursionsKey::SaveFailed));
}
