#pragma once
// Where the search panel's views go for a number of results: the list shows at most nine
// rows, and the panel grows downwards from a fixed top edge. Frames are in the panel's own
// logical pixels with y downwards, as widgets take them. No Qt.
#include <cstddef>

namespace cratel {

struct PanelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PanelRect&) const = default;
};

struct PanelLayout {
    int visibleRows = 0;
    int listHeight = 0;  // 0 when there are no results
    int height = 0;      // the whole panel
    bool listShown = false;
    PanelRect background, searchIcon, field, gear, updateBadge, separator, list, footer;

    static PanelLayout compute(size_t resultCount, int rowHeight);
};

}  // namespace cratel
