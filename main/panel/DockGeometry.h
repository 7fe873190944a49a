#pragma once
// Where the docked panel, its edge tab and the free panel go, as pure functions.
//
// Everything here is in the docking space: global logical pixels with the origin at the bottom
// left of the primary screen and y growing upwards, the space the stored "dockX", "dockY" and
// "panelTopLeft" settings are written in. QtDockScreens converts to and from Qt's y-down space
// where a window is moved or a position is read.
#include <cstddef>
#include <optional>
#include <vector>

#include "main/panel/Edge.h"

namespace cratel {

struct DockPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DockPoint&) const = default;
};

struct DockRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    DockRect grownBy(double d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    DockRect united(const DockRect& other) const;
    // Overlap of a positive area.
    bool intersects(const DockRect& other) const;
    // Whether a pointer position lies on the rectangle. A pointer position names the pixel below
    // and right of it, so in this y-up space the left and top edges belong to the rectangle and
    // the right and bottom ones do not.
    bool holdsPointer(DockPoint p) const;

    bool operator==(const DockRect&) const = default;
};

struct DockScreen {
    DockRect frame;         // the whole screen
    DockRect visibleFrame;  // less the desktop's panels
    bool operator==(const DockScreen&) const = default;
};

namespace DockGeometry {

inline constexpr double tabWidth = 14;
inline constexpr double tabHeight = 96;

// The first screen whose frame holds the pointer position.
std::optional<size_t> screenAt(DockPoint p, const std::vector<DockScreen>& screens);

// Where a panel dragged by its background and released with the pointer at `drop` goes: an
// edge of `screen`, or none (it stays free). Close to an edge, or hanging more than 30 % of its
// width past it, docks.
std::optional<Edge> dropEdge(DockPoint drop, const DockRect& screen, const DockRect& panel);

// The tab's centre kept 60 pixels inside the screen's top and bottom.
double dockY(double y, const DockRect& screen);

// The tab against the edge, its centre at `y` kept a tab's height inside the screen.
DockRect tabFrame(Edge edge, double y, const DockRect& screen);

// The tab's bottom while it is dragged with the pointer at `pointerY`: centred on the pointer,
// never closer than 4 pixels to the screen's top or bottom.
double tabDragOriginY(double pointerY, double height, const DockRect& screen);

// The panel's top-left corner beside the tab, the search field's middle level with the tab's
// centre as far as the visible frame allows.
DockPoint topLeftBesideTab(Edge edge, double dockY, const DockScreen& screen, double panelWidth);

// The free panel's top-left corner: the saved place when a strip just inside its top-left
// corner lies on some screen's visible frame, else centred on `pointerScreen` a fifth of the
// way down.
DockPoint freeTopLeft(std::optional<DockPoint> saved, const DockScreen& pointerScreen,
                      const std::vector<DockScreen>& screens, double panelWidth);

// Whether a tab-opened panel still counts as in use: the pointer lies within 24 pixels of the
// panel or the tab.
bool pointerNear(DockPoint pointer, const DockRect& panel, const DockRect& tab);

}  // namespace DockGeometry

}  // namespace cratel
