/*
 * Serves page-selector items on demand: setPages resets the model with the count, clamped at zero,
 * and a format, and data formats a row's page number only when a view asks for it.
 */
#include "app/CPageListModel.h"

#include "i18n/LangFormat.h"

CPageListModel::CPageListModel(QObject* parent) : QAbstractListModel(parent) {}

void CPageListModel::setPages(int count, const QString& itemFormat)
{
    beginResetModel();
    pageCount = count > 0 ? count : 0;
    format = itemFormat;
    endResetModel();
}

int CPageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : pageCount;
}

QVariant CPageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= pageCount)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Row 0 shows page 1, row 4 shows page 5.
    return formatLangText(format, {index.row() + 1LL});
}
