#include "main/panel/PanelLayout.h"

#include <algorithm>

#include "main/ui/Theme.h"

namespace cratel {

namespace {

// The frames are worked out from the bottom edge upwards, then turned over for the widgets.
PanelRect fromBottom(int panelHeight, int x, int y, int width, int height) {
    return {x, panelHeight - y - height, width, height};
}

}  // namespace

PanelLayout PanelLayout::compute(size_t resultCount, int rowHeight) {
    const int width = Theme::width;
    PanelLayout l;
    l.visibleRows = static_cast<int>(std::min<size_t>(resultCount, Theme::maxVisibleRows));
    l.listShown = l.visibleRows > 0;
    l.listHeight = l.listShown ? l.visibleRows * rowHeight + 10 : 0;
    const int h = Theme::topHeight + l.listHeight + Theme::footerHeight;
    l.height = h;
    // The icon, the field and the gear are centred on the middle of the 60-pixel search area.
    l.background = fromBottom(h, 0, 0, width, h);
    l.searchIcon = fromBottom(h, 18, h - 43, 26, 26);
    l.field = fromBottom(h, 54, h - 45, width - 110, 32);
    l.gear = fromBottom(h, width - 42, h - 42, 24, 24);
    l.updateBadge = fromBottom(h, width - 42 + 24 - 9, h - 42 + 24 - 8, 14, 14);
    l.separator = fromBottom(h, 0, h - Theme::topHeight, width, 1);
    l.list = fromBottom(h, 0, Theme::footerHeight, width, l.listHeight);
    l.footer = fromBottom(h, 18, 6, width - 36, 16);
    return l;
}

}  // namespace cratel
