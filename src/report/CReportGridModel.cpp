/*
 * Shows a store-owned RecordPage as a Qt table without copying it. rows counts only the rows
 * already announced to views, and the hint methods move that count through Qt's insert and remove
 * calls. data reads records by position and shows column 3 through the alarm map when one is set.
 * setData hands edits to the caller's handler.
 */
#include "report/CReportGridModel.h"

#include <algorithm>

namespace {
// The column whose cells are alarm text keys in an alarm file.
constexpr int alarmTextColumn = 3;
} // namespace

CReportGridModel::CReportGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void CReportGridModel::setPage(const RecordPage* shown)
{
    beginResetModel();
    page = shown;
    columnNames = page ? page->columns : QStringList();
    rows = pageRows();
    endResetModel();
}

int CReportGridModel::pageRows() const
{
    return page ? int(page->records.size()) : 0;
}

const PageRecord* CReportGridModel::record(int row) const
{
    if (!page || row < 0 || row >= rows || size_t(row) >= page->records.size())
        return nullptr;
    return &page->records[size_t(row)];
}

void CReportGridModel::pageReloaded()
{
    // Rows are told in place instead of resetting the model: a reset would
    // also throw away the column widths the view set (or the user dragged),
    // and a page change keeps the column layout.
    const int before = rows;
    const int after = pageRows();
    // Example: 10 rows before and 7 after removes rows 7 to 9 and marks rows 0 to 6 changed. rows
    // is updated between begin and end, so Qt sees the old count before and the new one after.
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        rows = after;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        rows = after;
        endInsertRows();
    }
    // The rows the view had now hold other records.
    const int kept = std::min(before, after);
    // With no columns there is no valid index to name, so no change is signalled.
    if (kept > 0 && !columnNames.isEmpty())
        emit dataChanged(index(0, 0), index(kept - 1, int(columnNames.size()) - 1));
}

void CReportGridModel::recordsInserted(int first, int count)
{
    // first may equal rows to append after the last row; any other position outside 0 … rows, or a
    // count of zero or less, is ignored.
    if (count <= 0 || first < 0 || first > rows)
        return;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    rows += count;
    endInsertRows();
}

void CReportGridModel::recordsRemoved(int first, int count)
{
    // The removed range must lie wholly within the rows already announced.
    if (count <= 0 || first < 0 || first + count > rows)
        return;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    rows -= count;
    endRemoveRows();
}

void CReportGridModel::cellsChanged(int first, int count, int column)
{
    if (count <= 0 || first < 0 || first + count > rows || column < 0 || column >= columnNames.size())
        return;
    emit dataChanged(index(first, column), index(first + count - 1, column));
}

void CReportGridModel::setAlarmTexts(const std::map<QString, QString>* texts)
{
    alarmTexts = texts;
    // Only column 3 reads differently, so only that column is refreshed; a page with three columns
    // or fewer has none.
    if (rows > 0 && columnNames.size() > alarmTextColumn)
        emit dataChanged(index(0, alarmTextColumn), index(rows - 1, alarmTextColumn));
}

void CReportGridModel::setReadOnly(bool on)
{
    readOnlyGrid = on;
}

QString CReportGridModel::cellText(int row, int column) const
{
    const PageRecord* entry = record(row);
    // Column 0 is the key, not a cell, so it yields empty text here.
    if (!entry || column < 1 || column > entry->cells.size())
        return QString();
    return entry->cells[column - 1];
}

int CReportGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows;
}

int CReportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnNames.size());
}

QVariant CReportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return QVariant();
    const PageRecord* entry = record(index.row());
    if (!entry)
        return QVariant();
    const int column = index.column();
    if (column == 0)
        return entry->key;
    // A record with fewer cells than the page has columns shows empty past its end.
    if (column > entry->cells.size())
        return QVariant();
    const QString& text = entry->cells[column - 1];
    if (alarmTexts && column == alarmTextColumn) {
        const auto found = alarmTexts->find(text);
        // A key missing from the map shows as empty, not as the key.
        return found == alarmTexts->end() ? QString() : found->second;
    }
    return text;
}

QVariant CReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    if (role == Qt::DisplayRole && section >= 0 && section < columnNames.size())
        return columnNames[section];
    return QVariant();
}

Qt::ItemFlags CReportGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The key column names the record; changing it would write nothing.
    if (!readOnlyGrid && index.column() > 0)
        result |= Qt::ItemIsEditable;
    return result;
}

bool CReportGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Checking flags here as well refuses edits to the key column or a read-only grid whoever
    // asks; a missing handler also refuses.
    if (role != Qt::EditRole || !index.isValid() || !record(index.row()) || !editHandler
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return editHandler(index.row(), index.column(), value.toString());
}
