// The panel's size and frames for a number of results, in the panel's own pixels (y down).
#include <gtest/gtest.h>

#include "main/panel/PanelLayout.h"

namespace cratel {
namespace {

TEST(PanelLayout, ListShowsAtMostNineRowsAndThePanelGrowsWithIt) {
    struct Case {
        size_t results;
        int rowHeight, visibleRows, listHeight, height;
    };
    const Case cases[] = {
        {25, 46, 9, 424, 512},  // 9 × 46 + 10
        {9, 46, 9, 424, 512},
        {10, 34, 9, 316, 404},
        {3, 34, 3, 112, 200},
        {1, 46, 1, 56, 144},
        {0, 46, 0, 0, 88},
        {0, 34, 0, 0, 88},
    };
    for (const auto& c : cases) {
        const PanelLayout l = PanelLayout::compute(c.results, c.rowHeight);
        EXPECT_EQ(l.visibleRows, c.visibleRows) << c.results;
        EXPECT_EQ(l.listHeight, c.listHeight) << c.results;
        EXPECT_EQ(l.height, c.height) << c.results;
        EXPECT_EQ(l.listShown, c.results > 0) << c.results;
    }
}

TEST(PanelLayout, FramesHangFromTheTopAndTheFooterSitsOnTheBottom) {
    for (const auto& [results, rowHeight] : {std::pair<size_t, int>{0, 46}, {3, 34}, {25, 46}}) {
        const PanelLayout l = PanelLayout::compute(results, rowHeight);
        const int h = l.height;
        // The top area keeps its place whatever the list does.
        EXPECT_EQ(l.searchIcon, (PanelRect{18, 17, 26, 26}));
        EXPECT_EQ(l.field, (PanelRect{54, 13, 590, 32}));
        EXPECT_EQ(l.gear, (PanelRect{658, 18, 24, 24}));
        EXPECT_EQ(l.updateBadge, (PanelRect{673, 12, 14, 14}));  // over the gear's top right corner
        EXPECT_EQ(l.separator, (PanelRect{0, 59, 700, 1}));
        EXPECT_EQ(l.list, (PanelRect{0, 60, 700, l.listHeight}));
        EXPECT_EQ(l.footer, (PanelRect{18, h - 22, 664, 16}));
        EXPECT_EQ(l.background, (PanelRect{0, 0, 700, h}));
        EXPECT_EQ(l.list.y + l.list.height + 28, h);  // the footer strip is 28 high
    }
}

}  // namespace
}  // namespace cratel
