#pragma once
// The record and query commands of the report: adding a record, deleting
// the selected one, and extracting a time range into a new file that opens
// as a document of its own. The report view routes the commands here with
// its document and its grid, whose row r shows record r of the page; the
// document writes and tells the views what changed.
#include <vector>

class CVantrelDoc;
class QTableView;
class QWidget;

namespace recordcommands {

// The rows of the grid that hold a selected cell, in grid order: the
// records the user sees selected.
std::vector<int> selectedRows(const QTableView& grid);

// Appends a record, goes to the last page and brings the record into sight.
void OnAddRecord(CVantrelDoc& doc, QTableView& grid);
// Deletes the records of the selected grid rows, all together, once the
// user confirms.
void OnDeleteRecord(CVantrelDoc& doc, QTableView& grid);
// Asks for a time range and extracts its records beside the user's file.
void OnQueryData(CVantrelDoc& doc, QWidget* owner);

} // namespace recordcommands
