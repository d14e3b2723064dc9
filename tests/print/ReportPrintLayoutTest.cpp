// The printed report's layout on plain numbers: lines per page, blocks of
// lines, value columns spread over horizontal pages, their places, and the
// order of the printed pages.
#include "print/CReportPrintLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Layout = CReportPrintLayout;

// A page width whose usable width (beside the key and the text time
// column) is exactly `usable`.
int widthFor(int usable)
{
    return usable + Layout::TextTimeWidth + 710;
}

TEST(ReportPrintLayout, LinesBlocksAndPagesFollowThePaperAndTheRows)
{
    const struct {
        const char* name;
        int height;
        int rows;
        int lines;
        int pages;
        int lastPageRows;
    } cases[] = {
        // 6600 / 140 - 7.5 = 39.64: 39 lines; 100 rows make blocks of 39, 39, 22.
        {"letter height, 100 rows", 6600, 100, 39, 3, 22},
        {"rows fill the last block exactly", 6600, 78, 39, 2, 39},
        {"one row", 6600, 1, 39, 1, 1},
        {"A4 at 10 mm margins", 6543, 100, 39, 3, 22},
        // 1190 / 140 - 7.5 = 1.0: one line per page.
        {"room for one line", 1190, 3, 1, 3, 1},
        // Below 1190 no line fits: nothing to print, no pages.
        {"no line fits", 1189, 3, 0, 0, 0},
        {"no rows", 6600, 0, 39, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout(widthFor(1500), c.height, Layout::TextTimeWidth, {100, 100}, c.rows);
        EXPECT_EQ(layout.linesPerPage(), c.lines);
        EXPECT_EQ(layout.horizontalPages(), 1);
        EXPECT_EQ(layout.pageCount(), c.pages);
        EXPECT_EQ(layout.printable(), c.pages > 0);
        if (c.pages == 0)
            continue;
        const Layout::PrintedPage last = layout.page(c.pages);
        EXPECT_EQ(last.firstRow, (c.pages - 1) * c.lines);
        EXPECT_EQ(last.rows, c.lastPageRows);
        // The rest of the last page are empty ruled lines.
        EXPECT_EQ(layout.linesPerPage() - last.rows, c.lines - c.lastPageRows);
    }
}

TEST(ReportPrintLayout, ValueColumnsSpreadOverHorizontalPages)
{
    const struct {
        const char* name;
        int usable;
        std::vector<int> nameWidths;
        std::vector<std::vector<int>> pages; // value column indices per horizontal page
    } cases[] = {
        // Four columns needing 450 + 60 = 510: two make 1020, a third would
        // make 1530 > 1500 and starts page 2, which takes the fourth too.
        {"four columns of 510 on 1500", 1500, {450, 450, 450, 450}, {{0, 1}, {2, 3}}},
        {"names narrower than 450 still need 510", 1500, {10, 200, 449, 0}, {{0, 1}, {2, 3}}},
        {"exactly full", 1530, {450, 450, 450, 450}, {{0, 1, 2}, {3}}},
        {"all on one page", 5000, {450, 450, 450, 450}, {{0, 1, 2, 3}}},
        // A name wider than 450 widens its own column only: 1000 + 60
        // leaves 440, too little for the next.
        {"a wide name", 1500, {1000, 300, 300}, {{0}, {1, 2}}},
        // A column wider than the whole usable width takes a page of its
        // own instead of leaving the first page without value columns.
        {"a column wider than the paper", 1500, {2000, 300}, {{0}, {1}}},
        {"every column wider than the paper", 400, {450, 450}, {{0}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout(widthFor(c.usable), 6600, Layout::TextTimeWidth, c.nameWidths, 100);
        EXPECT_EQ(layout.usableWidth(), c.usable);
        ASSERT_EQ(layout.horizontalPages(), int(c.pages.size()));
        for (int h = 1; h <= layout.horizontalPages(); ++h)
            EXPECT_EQ(layout.columnsOf(h), c.pages[size_t(h - 1)]) << "horizontal page " << h;
        // Three blocks of lines, each across all horizontal pages.
        EXPECT_EQ(layout.pageCount(), 3 * int(c.pages.size()));
    }
}

TEST(ReportPrintLayout, PrintedPagesRunThroughABlockAcrossTheHorizontalPages)
{
    // Two horizontal pages, 39 lines, 100 rows: pages 1 and 2 show rows
    // 0-38, pages 3 and 4 rows 39-77, pages 5 and 6 rows 78-99.
    const Layout layout(widthFor(1500), 6600, Layout::TextTimeWidth, {450, 450, 450, 450}, 100);
    ASSERT_EQ(layout.pageCount(), 6);
    const int expected[][3] = {{1, 0, 39}, {2, 0, 39}, {1, 39, 39}, {2, 39, 39}, {1, 78, 22}, {2, 78, 22}};
    for (int p = 1; p <= 6; ++p) {
        const Layout::PrintedPage page = layout.page(p);
        EXPECT_EQ(page.horizontalPage, expected[p - 1][0]) << "page " << p;
        EXPECT_EQ(page.firstRow, expected[p - 1][1]) << "page " << p;
        EXPECT_EQ(page.rows, expected[p - 1][2]) << "page " << p;
        ASSERT_EQ(page.columns.size(), 2u);
        EXPECT_EQ(page.columns[0].valueIndex, page.horizontalPage == 1 ? 0 : 2);
    }
}

TEST(ReportPrintLayout, ColumnsShareTheSpareWidthAndTheLastReachesTheMargin)
{
    const struct {
        const char* name;
        int timeWidth;
        int usable;
        std::vector<int> nameWidths;
        int horizontalPage;
        std::vector<int> textLefts;
        std::vector<int> textWidths;
    } cases[] = {
        // 1500 - 2 * 510 = 480 spare over two columns: pad 480 / 4 + 30 =
        // 150. The time column's rule is at 640 + 950 = 1590.
        {"two columns of page 1", Layout::TextTimeWidth, 1500, {450, 450, 450, 450}, 1, {1740, 2490}, {450, 450}},
        // A wide name keeps its width: 660 + 510 leave 330, pad 330 / 4 +
        // 30 = 112; the last column reaches the margin (452).
        {"a wide name", Layout::TextTimeWidth, 1500, {600, 100}, 1, {1702, 2526}, {600, 452}},
        // Milliseconds widen the time column to 1150.
        {"time kept as milliseconds", Layout::NumericTimeWidth, 1500, {450, 450}, 1, {1940, 2690}, {450, 450}},
        // 7 / 6 leaves a remainder: pad 31, the last column takes it up.
        {"a remainder", Layout::TextTimeWidth, 1537, {450, 450, 450}, 1, {1621, 2133, 2645}, {450, 450, 451}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = c.usable + c.timeWidth + 710;
        const Layout layout(width, 6600, c.timeWidth, c.nameWidths, 10);
        const Layout::PrintedPage page = layout.page(c.horizontalPage);
        ASSERT_EQ(page.columns.size(), c.textLefts.size());
        for (size_t i = 0; i < page.columns.size(); ++i) {
            EXPECT_EQ(page.columns[i].textLeft, c.textLefts[i]) << "column " << i;
            EXPECT_EQ(page.columns[i].textWidth, c.textWidths[i]) << "column " << i;
            EXPECT_EQ(page.columns[i].lineAfter, i + 1 < page.columns.size()) << "column " << i;
        }
        // The last column's cell ends where the table's frame does.
        const Layout::PlacedColumn& last = page.columns.back();
        EXPECT_EQ(last.lineX, layout.rightEdge());
        EXPECT_EQ(layout.rightEdge(), width - Layout::Margin);
    }
}

// Pages whose texts fit the fixed widths (450 for key and values, 950 or
// 1150 for the time) print exactly as they always did.
TEST(ReportPrintLayout, TextsWithinTheFixedWidthsChangeNothing)
{
    for (int timeWidth : {int(Layout::TextTimeWidth), int(Layout::NumericTimeWidth)}) {
        SCOPED_TRACE(timeWidth);
        const int width = widthFor(1500) + timeWidth - Layout::TextTimeWidth;
        const Layout fixed(width, 6600, timeWidth, {450, 600, 100, 450}, 100);
        // Cells as wide as the key's 450, the time's width and each
        // column's name (or 450) at most.
        const Layout measured(width, 6600, timeWidth, {450, 600, 449, 450}, 100, 450, timeWidth);
        EXPECT_EQ(measured.keyLineX(), fixed.keyLineX());
        EXPECT_EQ(measured.timeLineX(), fixed.timeLineX());
        EXPECT_EQ(measured.usableWidth(), fixed.usableWidth());
        ASSERT_EQ(measured.pageCount(), fixed.pageCount());
        for (int p = 1; p <= fixed.pageCount(); ++p) {
            const Layout::PrintedPage a = fixed.page(p);
            const Layout::PrintedPage b = measured.page(p);
            ASSERT_EQ(a.columns.size(), b.columns.size()) << "page " << p;
            for (size_t i = 0; i < a.columns.size(); ++i) {
                EXPECT_EQ(a.columns[i].textLeft, b.columns[i].textLeft);
                EXPECT_EQ(a.columns[i].textWidth, b.columns[i].textWidth);
                EXPECT_EQ(a.columns[i].lineX, b.columns[i].lineX);
            }
        }
    }
}

TEST(ReportPrintLayout, ColumnsWidenToTheirWidestTextUpToWhatThePaperHolds)
{
    // A4 at 10 mm margins: 4488 units across; the key and the time share
    // at most (4488 - 260 - 510) / 2 = 1859 each.
    const int a4 = 4488;
    const struct {
        const char* name;
        int keyText, timeText;
        std::vector<int> valueTexts;
        int keyWidth, timeWidth;
        std::vector<int> valueWidths;
        int horizontalPages;
    } cases[] = {
        // 7-digit keys, times with milliseconds and 15-digit REALs.
        {"real panel data", 420, 1210, {780, 790, 760, 770}, 450, 1210, {780, 790, 760, 770}, 2},
        {"a 19-digit key", 980, 0, {100}, 980, 1150, {450}, 1},
        {"a key wider than its share", 5000, 0, {100}, 1859, 1150, {450}, 1},
        {"a time wider than its share", 0, 5000, {100}, 450, 1859, {450}, 1},
        // A value column alone beside key and time: 4488 - 1150 - 450 -
        // 260 = 2628 usable, 2568 for its text.
        {"a value wider than the paper", 0, 0, {9000, 100}, 450, 1150, {2568, 450}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout(a4, 6600, Layout::NumericTimeWidth, c.valueTexts, 100, c.keyText, c.timeText);
        EXPECT_EQ(layout.keyWidth(), c.keyWidth);
        EXPECT_EQ(layout.timeWidth(), c.timeWidth);
        EXPECT_EQ(layout.keyLineX(), Layout::keyTextLeft() + c.keyWidth + 30);
        EXPECT_EQ(layout.timeLineX(), layout.keyLineX() + 60 + c.timeWidth);
        EXPECT_EQ(layout.usableWidth(), a4 - c.keyWidth - c.timeWidth - 260);
        for (size_t i = 0; i < c.valueWidths.size(); ++i)
            EXPECT_EQ(layout.valueWidth(int(i)), c.valueWidths[i]) << "column " << i;
        EXPECT_EQ(layout.horizontalPages(), c.horizontalPages);
        // No column's text range reaches into the next, and the last ends
        // at the frame.
        for (int p = 1; p <= layout.horizontalPages(); ++p) {
            const Layout::PrintedPage page = layout.page(p);
            int x = layout.timeLineX();
            for (const Layout::PlacedColumn& column : page.columns) {
                EXPECT_GE(column.textLeft, x);
                EXPECT_GE(column.textWidth, layout.valueWidth(column.valueIndex) - 1);
                x = column.textLeft + column.textWidth;
                if (column.lineAfter) {
                    EXPECT_LE(x, column.lineX);
                }
            }
            EXPECT_LE(x, layout.rightEdge());
        }
    }
}

TEST(ReportPrintLayout, PaperTooNarrowForKeyTimeAndWidestColumn)
{
    const struct {
        int width;
        int timeWidth;
        std::vector<int> nameWidths;
        bool narrow;
    } cases[] = {
        // Key, time 950 and a column of at least 450 need 950 + 450 + 770.
        {2170, Layout::TextTimeWidth, {100}, false},
        {2169, Layout::TextTimeWidth, {100}, true},
        {2370, Layout::NumericTimeWidth, {100}, false},
        {2370, Layout::NumericTimeWidth, {100, 451}, true},
        {4000, Layout::TextTimeWidth, {2281}, true},
    };
    for (const auto& c : cases) {
        const Layout layout(c.width, 6600, c.timeWidth, c.nameWidths, 10);
        EXPECT_EQ(layout.tooNarrow(), c.narrow) << c.width << " " << c.timeWidth;
    }
}

} // namespace
