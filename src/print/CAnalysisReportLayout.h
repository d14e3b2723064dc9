#pragma once
#include <vector>

// Where the items of the printed analysis report go, page by page: plain
// arithmetic on heights in the report's units (1/600 inch), without fonts
// or painting, so its rules can be tried with numbers.
//
// The report is a flow of items from top to bottom (the title, summary
// lines, table titles, header rows, rows, the chart). Each goes on the
// page being filled when it fits under what is there; otherwise a new
// page begins with it. An item that keeps with the next one (a table's
// title and header) moves to the new page with it, so no title or header
// stands alone at a page's foot; a row that continues its table on a new
// page has the table's header repeated above it. An item taller than a
// whole page stands alone at the top of one.
class CAnalysisReportLayout
{
public:
    struct Item {
        int height = 0;
        // Goes on the page of the item after it.
        bool keepWithNext = false;
        // The index of the header row of this row's table: repeated at the
        // top of a page this row begins; -1 for none.
        int header = -1;
    };

    struct Placed {
        int item = 0;
        int top = 0;
        // A header repeated above a continued table.
        bool repeated = false;
    };

    // Lays `items` out on pages whose body runs from `top` to `bottom`.
    CAnalysisReportLayout(std::vector<Item> items, int top, int bottom);

    int pageCount() const { return int(pages.size()); }
    // The items of page p (from 1) in drawing order; empty past the last.
    const std::vector<Placed>& page(int p) const;

private:
    std::vector<Item> items;
    std::vector<std::vector<Placed>> pages;
};
