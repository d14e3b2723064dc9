/*
 * Builds the print source from the store and answers questions about its rows and cells. fromStore
 * points at the store's page without copying it and picks the time column. The other methods read
 * that page and fall back to empty values when it is null or an index is out of range.
 */
#include "print/ReportPrintSource.h"

#include "print/CReportPrintLayout.h"
#include "store/CDataOperator.h"
#include "store/RecordPage.h"

ReportPrintSource ReportPrintSource::fromStore(const CDataOperator& store, const QString& title,
                                               const QString& footerFormat)
{
    ReportPrintSource source;
    source.title = title;
    source.page = &store.page;
    source.footerFormat = footerFormat;
    // Starts at 1 because column 0 is the key, and takes the first shown time column; with none,
    // timeColumn keeps its default of 1.
    for (int c = 1; c < int(store.page.columns.size()); ++c) {
        if (store.isShownTimeColumn(c)) {
            source.timeColumn = c;
            break;
        }
    }
    // Times kept as milliseconds print with their milliseconds.
    source.timeWidth = store.numericTime ? CReportPrintLayout::NumericTimeWidth : CReportPrintLayout::TextTimeWidth;
    return source;
}

bool ReportPrintSource::hasData() const
{
    // Three columns are the key, the time and at least one value; timeColumn 0 would be the key
    // itself.
    return page && !title.isEmpty() && rowCount() > 0 && page->columns.size() >= 3 && timeColumn > 0
        && timeColumn < page->columns.size();
}

int ReportPrintSource::rowCount() const
{
    return page ? int(page->records.size()) : 0;
}

const QStringList& ReportPrintSource::columns() const
{
    static const QStringList none;
    return page ? page->columns : none;
}

std::vector<int> ReportPrintSource::valueColumns() const
{
    std::vector<int> result;
    for (int c = 1; c < int(columns().size()); ++c)
        if (c != timeColumn)
            result.push_back(c);
    return result;
}

QString ReportPrintSource::cell(int row, int column) const
{
    if (!page || row < 0 || row >= rowCount())
        return QString();
    const PageRecord& record = page->records[size_t(row)];
    // Column 0 is the record key; column c after it is cells[c - 1], as the cells hold no key.
    if (column == 0)
        return QString::number(record.key);
    // A short record (a file edited by hand) prints empty cells.
    return column - 1 < record.cells.size() ? record.cells[column - 1] : QString();
}
