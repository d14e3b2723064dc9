/*
 * Turns the report grid's cells into text for the clipboard and searches them, reading only
 * display text through the model so both match what the grid shows. selectionAsTsv collects the
 * selected rows and columns and fills every cell where they cross. findCell numbers the cells row
 * by row and steps through them, going round the page.
 */
#include "report/GridText.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <set>

namespace gridtext {
namespace {

QString cellText(const QAbstractItemModel& model, const QModelIndex& index)
{
    QString text = model.data(index, Qt::DisplayRole).toString();
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

QString selectionAsTsv(const QAbstractItemModel& model, const QItemSelectionModel& selection)
{
    const QModelIndexList selected = selection.selectedIndexes();
    if (selected.isEmpty())
        return QString();
    // The sets drop the duplicate rows and columns that many selected cells share and sort them,
    // whatever order selectedIndexes gives.
    std::set<int> rows;
    std::set<int> columns;
    for (const QModelIndex& index : selected) {
        rows.insert(index.row());
        columns.insert(index.column());
    }
    QStringList lines;
    QStringList cells;
    for (int column : columns)
        cells << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    lines << cells.join(u'\t');
    for (int row : rows) {
        cells.clear();
        for (int column : columns) {
            const QModelIndex index = model.index(row, column);
            cells << (selection.isSelected(index) ? cellText(model, index) : QString());
        }
        lines << cells.join(u'\t');
    }
    // The last row also ends with a line break.
    return lines.join(u'\n') + u'\n';
}

QModelIndex findCell(const QAbstractItemModel& model, const QModelIndex& from, const QString& text, bool forward)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    const qint64 cells = qint64(rows) * columns;
    if (text.isEmpty() || cells == 0)
        return QModelIndex();
    // Cells numbered row by row; the search starts next to `from`.
    qint64 at = from.isValid() ? qint64(from.row()) * columns + from.column() : (forward ? -1 : cells);
    for (qint64 step = 0; step < cells; ++step) {
        // Adding cells before the modulo keeps a backward step from going negative, since % of a
        // negative number stays negative in C++.
        at = forward ? (at + 1) % cells : (at - 1 + cells) % cells;
        const QModelIndex index = model.index(int(at / columns), int(at % columns));
        if (model.data(index, Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive))
            return index;
    }
    return QModelIndex();
}

} // namespace gridtext
