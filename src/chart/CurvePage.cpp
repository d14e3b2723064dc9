/*
 * Turns a stored page into what the curves draw. curveValueColumns picks the drawn columns.
 * fromPage copies every row's time text and each sampled row's numbers per column. fromStore only
 * supplies the store's page and time column.
 */
#include "chart/CurvePage.h"

#include "store/CDataOperator.h"
#include "store/RecordPage.h"
#include "util/NumberText.h"

std::vector<int> curveValueColumns(const RecordPage& page, int timeColumn)
{
    std::vector<int> columns;
    for (int c = 1; c < int(page.columns.size()); ++c)
        if (c != timeColumn)
            columns.push_back(c);
    return columns;
}

CurvePage CurvePage::fromStore(const CDataOperator& store, int sampleInterval)
{
    return fromPage(store.page, store.shownTimeColumn(), sampleInterval);
}

CurvePage CurvePage::fromPage(const RecordPage& page, int timeColumn, int sampleInterval)
{
    CurvePage result;
    result.step = sampleInterval > 0 ? sampleInterval : 1;
    for (int c : curveValueColumns(page, timeColumn))
        result.columns.push_back({c, page.columns[c], {}});
    const size_t rows = page.records.size();
    result.times.reserve(qsizetype(rows));
    for (CurvePage::Column& column : result.columns)
        column.values.reserve((rows + size_t(result.step) - 1) / size_t(result.step));

    for (size_t position = 0; position < rows; ++position) {
        // Cells are the columns after the key; a short row (a file edited
        // by hand) gives empty cells, which draw as 0.
        const QStringList& cells = page.records[position].cells;
        // Every row adds a time, sampled or not, so times stays as long as the page and the time
        // axis can look a label up by page position. A cell's index is its page column minus one,
        // because the key is not among the cells.
        result.times.append(timeColumn >= 1 && timeColumn - 1 < cells.size() ? cells[timeColumn - 1] : QString());
        if (position % size_t(result.step) != 0)
            continue;
        for (CurvePage::Column& column : result.columns) {
            const int cell = column.pageColumn - 1;
            column.values.push_back(cell < cells.size() ? leadingNumber(cells[cell]) : 0.0);
        }
    }
    return result;
}
