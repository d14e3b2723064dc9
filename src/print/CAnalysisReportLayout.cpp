/*
 * Places a flow of item heights on pages in one pass, keeping a running y; page() hands back each
 * page's placements, items in flow order.
 */
#include "print/CAnalysisReportLayout.h"

#include <cstddef>
#include <utility>

CAnalysisReportLayout::CAnalysisReportLayout(std::vector<Item> flow, int top, int bottom) : items(std::move(flow))
{
    pages.emplace_back();
    int y = top;
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        // What must fit beside this item: the items it keeps with, up to
        // and including the first that keeps with nothing.
        int needed = items[size_t(i)].height;
        for (int j = i; j + 1 < n && items[size_t(j)].keepWithNext; ++j)
            needed += items[size_t(j) + 1].height;
        // A page that is still empty takes the item anyway, so an item or group taller than the
        // body stands alone on a page instead of opening endless new ones.
        if (y + needed > bottom && !pages.back().empty()) {
            pages.emplace_back();
            y = top;
            const int header = items[size_t(i)].header;
            // Only a header placed earlier in the flow is repeated; its height is added without
            // checking it against the bottom.
            if (header >= 0 && header < i) {
                pages.back().push_back({header, y, true});
                y += items[size_t(header)].height;
            }
        }
        pages.back().push_back({i, y, false});
        y += items[size_t(i)].height;
    }
}

const std::vector<CAnalysisReportLayout::Placed>& CAnalysisReportLayout::page(int p) const
{
    static const std::vector<Placed> none;
    return p >= 1 && p <= pageCount() ? pages[size_t(p) - 1] : none;
}
