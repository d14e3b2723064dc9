// The printed analysis report's flow of items over pages, on plain
// numbers: what fits stays, what does not begins a page, titles and
// headers go with what follows them, and a continued table repeats its
// header.
#include "print/CAnalysisReportLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Layout = CAnalysisReportLayout;
using Item = Layout::Item;

// Page p as "item@top" words, a repeated header marked "h".
std::string pageText(const Layout& layout, int p)
{
    std::string text;
    for (const Layout::Placed& placed : layout.page(p)) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(placed.item) + (placed.repeated ? "h@" : "@") + std::to_string(placed.top);
    }
    return text;
}

// A table: its title (0), its header (1), then `rows` rows of height 10.
std::vector<Item> table(int rows)
{
    std::vector<Item> items = {{10, true, -1}, {10, true, -1}};
    for (int r = 0; r < rows; ++r)
        items.push_back({10, false, 1});
    return items;
}

TEST(AnalysisReportLayout, ItemsFlowOverPages)
{
    const struct {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> pages;
    } cases[] = {
        {"everything fits", table(2), {"0@0 1@10 2@20 3@30"}},
        // The body holds 5 items of 10: rows 4 and 5 continue under the header.
        {"a table continues with its header", table(5), {"0@0 1@10 2@20 3@30 4@40", "1h@0 5@10 6@20"}},
        // A title and a header do not stay at the foot without a row.
        {"a title keeps with its header and first row",
         {{30, false, -1}, {10, true, -1}, {10, true, -1}, {10, false, 2}},
         {"0@0", "1@0 2@10 3@20"}},
        {"an item taller than the page stands alone",
         {{10, false, -1}, {80, false, -1}, {10, false, -1}},
         {"0@0", "1@0", "2@0"}},
        {"an item exactly filling the rest stays", {{20, false, -1}, {30, false, -1}}, {"0@0 1@20"}},
        {"nothing", {}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout(c.items, 0, 50);
        ASSERT_EQ(layout.pageCount(), int(c.pages.size()));
        for (int p = 1; p <= layout.pageCount(); ++p)
            EXPECT_EQ(pageText(layout, p), c.pages[size_t(p) - 1]) << "page " << p;
        EXPECT_TRUE(layout.page(layout.pageCount() + 1).empty());
    }
}

TEST(AnalysisReportLayout, ThePageBodyStartsAtItsTop)
{
    const Layout layout(table(3), 200, 240);
    EXPECT_EQ(pageText(layout, 1), "0@200 1@210 2@220 3@230");
    EXPECT_EQ(pageText(layout, 2), "1h@200 4@210");
}

} // namespace
