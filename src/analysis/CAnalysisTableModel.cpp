/*
 * Serves one AnalysisTable to a table view by row and column position, reading each cell straight
 * from the table it points to. setTable swaps that pointer inside a model reset, so attached views
 * query everything again. data derives alignment, colour, bold and tool tip per role from the
 * table's number columns, marked flags and records.
 */
#include "analysis/CAnalysisTableModel.h"

#include "print/AnalysisReport.h"

#include <QColor>
#include <QFont>

namespace {

// Verdict colours: red for marked rows, green for the rest.
const QColor beyondColour(0xc0, 0x1c, 0x28);
const QColor withinColour(0x26, 0xa2, 0x69);

} // namespace

CAnalysisTableModel::CAnalysisTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void CAnalysisTableModel::setTable(const AnalysisTable* table, int verdictColumn, const QString& rowToolTip)
{
    beginResetModel();
    shown = table;
    verdict = verdictColumn;
    toolTip = rowToolTip;
    endResetModel();
}

int CAnalysisTableModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: a valid parent never has children, and no table shows nothing.
    return parent.isValid() || !shown ? 0 : int(shown->rows.size());
}

int CAnalysisTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !shown ? 0 : int(shown->columns.size());
}

QVariant CAnalysisTableModel::data(const QModelIndex& index, int role) const
{
    if (!shown || !index.isValid() || size_t(index.row()) >= shown->rows.size())
        return QVariant();
    const size_t row = size_t(index.row());
    // marked may be shorter than rows; a row past its end counts as unmarked.
    const bool marked = row < shown->marked.size() && shown->marked[row];
    // An empty verdict cell stays uncoloured and plain; a verdict of -1 matches no column.
    const bool isVerdict = index.column() == verdict && !shown->rows[row].value(index.column()).isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return shown->rows[row].value(index.column());
    case Qt::TextAlignmentRole:
        return shown->isNumberColumn(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        return isVerdict ? QVariant(marked ? beyondColour : withinColour) : QVariant();
    case Qt::FontRole:
        if (isVerdict && marked) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::ToolTipRole:
        // Only rows with a record at the same index get the tip, and only when one was given.
        return row < shown->records.size() && !toolTip.isEmpty() ? QVariant(toolTip) : QVariant();
    default:
        return QVariant();
    }
}

QVariant CAnalysisTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!shown || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return shown->columns.value(section);
}
