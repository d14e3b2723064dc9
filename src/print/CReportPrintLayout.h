#pragma once
#include <cstddef>
#include <vector>

// Where everything of the printed report goes, in device units of a
// 600-dpi printer (x to the right, y downwards, origin at the top left of
// the printable area), worked out from the page size, the width of the
// record-time column, the widths of the columns' texts and the number of
// rows. It knows nothing of painting or fonts: the caller measures the
// texts and draws; this class only does the arithmetic, so every rule of
// the layout can be tried with plain numbers.
//
// Every column is as wide as its widest text, header or cell, and never
// narrower than the fixed widths the report always had (450 for the key
// and a value column, 950 or 1150 for the time): a page whose texts fit
// those prints exactly as it always did, and one with 15-digit values,
// long keys or times with milliseconds gets wider columns instead of
// texts printed over each other and past the ruled frame. A column is
// never wider than the paper can hold beside the key and the time (the
// key and the time share what one value column of the minimum width
// leaves); a text wider than its column is cut short when drawn.
//
// The table repeats the record key and the record time on every printed
// page; the value columns are spread over as many pages side by side
// ("horizontal pages") as they need. Printed pages run through one block
// of lines across all horizontal pages before the next block: with two
// horizontal pages, pages 1 and 2 show the first block, 3 and 4 the second.
class CReportPrintLayout
{
public:
    // The fixed values of the printed report.
    static constexpr int Margin = 70;          // left and right
    static constexpr int TitleY = 280;         // top of the title text
    static constexpr int TitleRuleY = 420;
    static constexpr int TableTop = 490;
    static constexpr int LineHeight = 140;
    static constexpr int TextOffset = 21;      // text top below a line's top
    static constexpr int FooterFromBottom = 350;
    static constexpr int KeyColumnWidth = 450; // the key header is centred in 100…550
    static constexpr int MinValueWidth = 450;
    static constexpr int ValueColumnSpace = 60; // 30 either side
    // Width of the record-time column: text times, and times stored as
    // milliseconds, which print with their milliseconds.
    static constexpr int TextTimeWidth = 950;
    static constexpr int NumericTimeWidth = 1150;

    // One value column as placed on a printed page.
    struct PlacedColumn {
        int valueIndex = 0; // into the value name widths given
        int textLeft = 0;   // the name and the cells are centred in textLeft … textLeft + textWidth
        int textWidth = 0;
        bool lineAfter = false; // a rule at lineX closes it (not after the last)
        int lineX = 0;
    };

    struct PrintedPage {
        int horizontalPage = 0; // 1 … horizontalPages()
        int firstRow = 0;       // the row shown on line 0
        int rows = 0;           // rows shown; the other lines stay empty
        std::vector<PlacedColumn> columns;
    };

    // pageWidth, pageHeight: the printable area (HORZRES, VERTRES).
    // timeWidth: the time column's fixed width (TextTimeWidth or
    // NumericTimeWidth). valueTextWidths: the width of each value column's
    // widest text (its name, or a cell), in the order the columns print.
    // keyTextWidth, timeTextWidth: the widest text of the key and of the
    // time column (0: none wider than their fixed widths).
    CReportPrintLayout(int pageWidth, int pageHeight, int timeWidth, std::vector<int> valueTextWidths,
                       int rowCount, int keyTextWidth = 0, int timeTextWidth = 0);

    int pageWidth() const { return width; }
    int pageHeight() const { return height; }
    // The width the key's and the time's texts are centred in.
    int keyWidth() const { return keyColumnWidth; }
    int timeWidth() const { return timeColumnWidth; }
    int rowCount() const { return rows; }
    int linesPerPage() const { return lines; }
    int horizontalPages() const { return int(pages.size()); }
    // What is left beside the key and time columns for value columns.
    int usableWidth() const { return usable; }
    // Printed pages of the job, 0 when there is nothing to print.
    int pageCount() const;
    // Whether the layout can print anything: rows, lines, room and at
    // least one value column.
    bool printable() const;
    // The paper is too narrow for the key, the time and the widest value
    // column (its widest text, at least the minimum width) side by side.
    // It still prints: a column the paper cannot hold is cut to the paper
    // (its texts cut short), and with the minimum widths alone too wide the
    // last column runs past the margin.
    bool tooNarrow() const;
    // The width value column `valueIndex` takes for its texts: its widest
    // text, at least MinValueWidth, at most what the paper holds.
    int valueWidth(int valueIndex) const;

    // The value columns (indices) of horizontal page h, 1 … horizontalPages().
    const std::vector<int>& columnsOf(int h) const { return pages[std::size_t(h - 1)]; }
    // The usable width its columns leave on horizontal page h.
    int spareWidth(int h) const;
    // Printed page p, 1 … pageCount().
    PrintedPage page(int p) const;

    // The right end of the table's frame and rules.
    int rightEdge() const { return width - Margin; }
    // The bottom of the table's frame.
    int tableBottom() const { return lineY(lines); }
    // The top of table line i (0 the first row; the header row lies above).
    static int lineY(int i) { return TableTop + LineHeight + i * LineHeight; }
    int footerY() const { return height - FooterFromBottom; }
    // The key column: text range and the rule after it.
    static int keyTextLeft() { return Margin + 30; }
    int keyLineX() const { return keyTextLeft() + keyColumnWidth + 30; }
    // The time column: text range and the rule after it.
    int timeTextLeft() const { return keyLineX() + 30; }
    int timeLineX() const { return timeTextLeft() + timeColumnWidth + 30; }

private:
    int need(int valueIndex) const;

    int width;
    int height;
    int keyColumnWidth;
    int timeColumnWidth;
    std::vector<int> textWidths;
    int rows;
    int lines;
    int usable;
    // The value columns of each horizontal page.
    std::vector<std::vector<int>> pages;
};
