#pragma once
// The tab the docked panel hides behind, as the docking logic uses it. EdgeTabWindow is the
// real one.
#include <functional>

#include "main/panel/DockGeometry.h"

namespace cratel {

class DockTab {
public:
    virtual ~DockTab() = default;
    // Shows the tab against `edge` of the screen whose whole frame is `screenFrame`, its centre
    // at `y` as far as the screen allows (DockGeometry::tabFrame), above other windows.
    virtual void place(Edge edge, double y, const DockRect& screenFrame) = 0;
    virtual void hideTab() = 0;
    virtual DockRect frame() const = 0;

    // Hovered long enough, or clicked.
    std::function<void()> onHover;
    // Dragged along the edge; the argument is the tab's new centre y.
    std::function<void(double)> onMoved;
};

}  // namespace cratel
