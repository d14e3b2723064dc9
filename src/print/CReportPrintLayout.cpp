#include "print/CReportPrintLayout.h"

#include <algorithm>

namespace {

// The room a column takes beside its text: 30 either side.
constexpr int columnSpace = 60;
// Left and right margins, and the rules' room around the key and the time.
constexpr int fixedSpace = 2 * CReportPrintLayout::Margin + 2 * columnSpace;

} // namespace

CReportPrintLayout::CReportPrintLayout(int pageWidth, int pageHeight, int timeWidth,
                                       std::vector<int> valueTextWidths, int rowCount, int keyTextWidth,
                                       int timeTextWidth)
    : width(pageWidth), height(pageHeight), textWidths(std::move(valueTextWidths)), rows(rowCount)
{
    // Four and a half lines above the table (title, rule, header) and three
    // below it (footer); truncated, so a part line is never printed.
    lines = int(double(height) / LineHeight - 4.5 - 3.0);

    // The key and the time are on every page: together they get at most
    // what a value column of the minimum width leaves of the paper, shared
    // out evenly, and never less than their fixed widths.
    const int shared = (width - fixedSpace - (MinValueWidth + ValueColumnSpace)) / 2;
    keyColumnWidth = std::max(KeyColumnWidth, std::min(keyTextWidth, shared));
    timeColumnWidth = std::max(timeWidth, std::min(timeTextWidth, shared));
    // With the fixed widths: width - time - 710, as the report always had.
    usable = width - timeColumnWidth - keyColumnWidth - fixedSpace;

    // A column that no longer fits starts the next horizontal page. A page
    // that has no column yet keeps the column however wide it is: moving it
    // on would leave a page with the key and the time alone, and the column
    // would not fit the next page either.
    pages.emplace_back();
    int remaining = usable;
    for (int i = 0; i < int(textWidths.size()); ++i) {
        if (remaining < need(i) && !pages.back().empty()) {
            pages.emplace_back();
            remaining = usable;
        }
        pages.back().push_back(i);
        remaining -= need(i);
    }
}

int CReportPrintLayout::valueWidth(int valueIndex) const
{
    // A column alone on its page beside the key and the time.
    const int widest = std::max(MinValueWidth, usable - ValueColumnSpace);
    return std::clamp(textWidths[size_t(valueIndex)], MinValueWidth, widest);
}

int CReportPrintLayout::need(int valueIndex) const
{
    return valueWidth(valueIndex) + ValueColumnSpace;
}

bool CReportPrintLayout::printable() const
{
    return rows > 0 && lines > 0 && usable > 0 && !textWidths.empty();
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
    // The text as measured, not as cut to the paper: a column that had to
    // be cut short is one the paper was too narrow for.
    int widest = MinValueWidth;
    for (int w : textWidths)
        widest = std::max(widest, w);
    // With the fixed key width: time + widest + 770.
    return width < keyColumnWidth + timeColumnWidth + widest + fixedSpace + ValueColumnSpace;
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
        column.textWidth = last ? width - 2 * pad - x - Margin : valueWidth(column.valueIndex);
        column.textLeft = x + pad;
        column.lineAfter = !last;
        x += 2 * pad + column.textWidth;
        column.lineX = x;
        result.columns.push_back(column);
    }
    return result;
}
