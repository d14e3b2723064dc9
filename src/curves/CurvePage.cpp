/*
 * Turns the document's current page into curve data: the time column is the first column after the
 * key that the store reports as a shown time column, and every other column after the key is a
 * value column. readCurvePage keeps every row's time text but only every step-th row's numbers, so
 * each value column has fewer entries than the time list whenever the step exceeds 1.
 */
#include "curves/CurvePage.h"

#include "document/CVantrelDoc.h"
#include "util/NumberText.h"

// Starts at 1 because column 0 is the key. Falls back to 1 when no column qualifies, including a
// page with one column or none.
int curveTimeColumn(const CVantrelDoc& doc)
{
    for (int c = 1; c < int(doc.page().columns.size()); ++c)
        if (doc.store().isShownTimeColumn(c))
            return c;
    return 1;
}

// Every column from 1 up except the time column, in page order.
std::vector<int> curveValueColumns(const CVantrelDoc& doc)
{
    const int time = curveTimeColumn(doc);
    std::vector<int> columns;
    for (int c = 1; c < int(doc.page().columns.size()); ++c)
        if (c != time)
            columns.push_back(c);
    return columns;
}

CurvePage readCurvePage(const CVantrelDoc& doc, int sampleInterval)
{
    CurvePage result;
    // A zero or negative interval counts as 1, so every row is read.
    result.step = sampleInterval > 0 ? sampleInterval : 1;
    const RecordPage& page = doc.page();
    const int time = curveTimeColumn(doc);
    for (int c : curveValueColumns(doc))
        result.columns.push_back({c, page.columns[c], {}});
    const size_t rows = page.records.size();
    result.times.reserve(qsizetype(rows));
    for (CurvePage::Column& column : result.columns)
        column.values.reserve((rows + size_t(result.step) - 1) / size_t(result.step));

    for (size_t position = 0; position < rows; ++position) {
        // Cells are the columns after the key; a short row (a file edited
        // by hand) gives empty cells, which draw as 0.
        const QStringList& cells = page.records[position].cells;
        // Cell index is the page column minus 1, since cells start after the key.
        result.times.append(time - 1 < cells.size() ? cells[time - 1] : QString());
        // Times are kept for every row; values only for rows that are a multiple of the step.
        if (position % size_t(result.step) != 0)
            continue;
        for (CurvePage::Column& column : result.columns) {
            const int cell = column.pageColumn - 1;
            column.values.push_back(cell < cells.size() ? leadingNumber(cells[cell]) : 0.0);
        }
    }
    return result;
}
