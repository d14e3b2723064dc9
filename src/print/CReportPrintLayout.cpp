#include "print/CReportPrintLayout.h"

#include <algorithm>

CReportPrintLayout::CReportPrintLayout(int pageWidth, int pageHeight, int timeWidth,
                                       std::vector<int> valueNameWidths, int rowCount)
    : width(pageWidth), height(pageHeight), timeColumnWidth(timeWidth), nameWidths(std::move(valueNameWidths)),
      rows(rowCount)
{
    // Four and a half lines above the table (title, rule, header) and three
    // below it (footer); truncated, so a part line is never printed.
    lines = int(double(height) / LineHeight - 4.5 - 3.0);
    usable = width - timeColumnWidth - 710;

    // A column that no longer fits starts the next horizontal page. A page
    // that has no column yet keeps the column however wide it is: moving it
    // on would leave a page with the key and the time alone, and the column
    // would not fit the next page either.
    pages.emplace_back();
    int remaining = usable;
    for (int i = 0; i < int(nameWidths.size()); ++i) {
        if (remaining < need(i) && !pages.back().empty()) {
            pages.emplace_back();
            remaining = usable;
        }
        pages.back().push_back(i);
        remaining -= need(i);
    }
}

int CReportPrintLayout::need(int valueIndex) const
{
    return std::max(nameWidths[size_t(valueIndex)], MinValueWidth) + ValueColumnSpace;
}

bool CReportPrintLayout::printable() const
{
    return rows > 0 && lines > 0 && usable > 0 && !nameWidths.empty();
}

int CReportPrintLayout::pageCount() const
{
    if (rows <= 0 || lines <= 0)
        return 0;
    const int blocks = (rows + lines - 1) / lines;
    return blocks * horizontalPages();
}

bool CReportPrintLayout::tooNarrow() const
{
    int widest = MinValueWidth;
    for (int w : nameWidths)
        widest = std::max(widest, w);
    return width < timeColumnWidth + widest + 770;
}

int CReportPrintLayout::spareWidth(int h) const
{
    int spare = usable;
    for (int i : columnsOf(h))
        spare -= need(i);
    return spare;
}

CReportPrintLayout::PrintedPage CReportPrintLayout::page(int p) const
{
    PrintedPage result;
    const int across = horizontalPages();
    if (p < 1 || lines <= 0)
        return result;
    result.horizontalPage = (p - 1) % across + 1;
    const int block = (p - 1) / across;
    result.firstRow = block * lines;
    result.rows = std::clamp(rows - result.firstRow, 0, lines);

    // The page's spare width goes to the columns as padding, the same on
    // either side of each; the last column reaches the right margin and
    // takes what integer division left over.
    const std::vector<int>& onPage = columnsOf(result.horizontalPage);
    const int n = int(onPage.size());
    if (n == 0)
        return result;
    const int pad = spareWidth(result.horizontalPage) / (2 * n) + ValueColumnSpace / 2;
    int x = timeLineX();
    for (int k = 0; k < n; ++k) {
        PlacedColumn column;
        column.valueIndex = onPage[size_t(k)];
        const bool last = k == n - 1;
        column.textWidth = last ? width - 2 * pad - x - Margin
                                : std::max(nameWidths[size_t(column.valueIndex)], MinValueWidth);
        column.textLeft = x + pad;
        column.lineAfter = !last;
        x += 2 * pad + column.textWidth;
        column.lineX = x;
        result.columns.push_back(column);
    }
    return result;
}
