#pragma once
// Text of the report grid for the clipboard and for finding: what the grid
// shows (alarm texts where it shows them), read through its model.
#include <QModelIndex>
#include <QString>

class QAbstractItemModel;
class QItemSelectionModel;

namespace gridtext {

// The selected cells as tab-separated lines with a header line of their
// column names, as a spreadsheet pastes them: every row and every column
// that holds a selected cell, in grid order; a cell of those rows and
// columns that is not selected stays empty. Tabs and line breaks inside a
// cell become blanks, so they cannot split it. Empty when nothing is
// selected.
QString selectionAsTsv(const QAbstractItemModel& model, const QItemSelectionModel& selection);

// The next cell after `from` (row by row; forwards or backwards) whose
// text holds `text`, ignoring case, going round the page and ending with
// `from` itself; invalid when no cell holds it. An invalid `from` starts
// before the first cell (after the last, backwards).
QModelIndex findCell(const QAbstractItemModel& model, const QModelIndex& from, const QString& text, bool forward);

} // namespace gridtext
