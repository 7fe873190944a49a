/*
 * Works out by plain arithmetic where the panel and its tab go, keeping no state between calls.
 * The rectangle tests carry the decisions further down: holdsPointer picks the screen and judges
 * nearness, intersects tells whether a saved place can still be seen. Tab and docked positions
 * pass through one clamp, so a small screen still gives a defined result.
 */
#include "main/panel/DockGeometry.h"

#include <algorithm>

namespace cratel {

namespace {

// Raised to `low` first, then lowered to `high`: on a screen too small for both margins the
// upper bound wins (std::clamp would be undefined there).
double raiseThenLower(double v, double low, double high) { return std::min(std::max(v, low), high); }

}  // namespace

DockRect DockRect::united(const DockRect& o) const {
    // An empty rectangle is not skipped: its position still stretches the result.
    const double left = std::min(minX(), o.minX()), bottom = std::min(minY(), o.minY());
    return {left, bottom, std::max(maxX(), o.maxX()) - left, std::max(maxY(), o.maxY()) - bottom};
}

bool DockRect::intersects(const DockRect& o) const {
    if (isEmpty() || o.isEmpty()) return false;
    return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
}

bool DockRect::holdsPointer(DockPoint p) const {
    // On a screen 1080 high from y 0, y 1080 is on it and y 0 is not, so of two stacked screens
    // just one takes the shared line.
    return p.x >= minX() && p.x < maxX() && p.y > minY() && p.y <= maxY();
}

namespace DockGeometry {

std::optional<size_t> screenAt(DockPoint p, const std::vector<DockScreen>& screens) {
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].frame.holdsPointer(p)) return i;
    return std::nullopt;
}

std::optional<Edge> dropEdge(DockPoint drop, const DockRect& screen, const DockRect& panel) {
    const double overhang = 0.3 * panel.width;
    // For a panel 400 wide the overhang is 120: with the screen starting at x 0 it docks left at a
    // pointer x of 6 or less, or once its own left side passes -120. Left is tested first and wins
    // if both sides match.
    if (drop.x <= screen.minX() + 6 || panel.minX() < screen.minX() - overhang) return Edge::left;
    if (drop.x >= screen.maxX() - 6 || panel.maxX() > screen.maxX() + overhang) return Edge::right;
    return std::nullopt;
}

double dockY(double y, const DockRect& screen) { return raiseThenLower(y, screen.minY() + 60, screen.maxY() - 60); }

DockRect tabFrame(Edge edge, double y, const DockRect& screen) {
    const double x = edge == Edge::right ? screen.maxX() - tabWidth : screen.minX();
    const double centre = raiseThenLower(y, screen.minY() + tabHeight, screen.maxY() - tabHeight);
    return {x, centre - tabHeight / 2, tabWidth, tabHeight};
}

double tabDragOriginY(double pointerY, double height, const DockRect& screen) {
    // The result is the tab's bottom, not its centre: with height 96 on a screen from 0 to 1080, a
    // pointer at 20 gives -28, raised to 4.
    return raiseThenLower(pointerY - height / 2, screen.minY() + 4, screen.maxY() - height - 4);
}

DockPoint topLeftBesideTab(Edge edge, double dockY, const DockScreen& screen, double panelWidth) {
    const DockRect& full = screen.frame;
    const DockRect& visible = screen.visibleFrame;
    // The 22 pixels clear the 14-pixel tab and leave a gap of 8.
    const double x = edge == Edge::right ? full.maxX() - panelWidth - 22 : full.minX() + 22;
    // Half the search area above the tab's centre lines the field up with it.
    const double top = raiseThenLower(dockY + 30, visible.minY() + 300, visible.maxY() - 8);
    return {x, top};
}

DockPoint freeTopLeft(std::optional<DockPoint> saved, const DockScreen& pointerScreen,
                      const std::vector<DockScreen>& screens, double panelWidth) {
    if (saved) {
        // With y growing upwards, the strip lies 10 to 20 below the saved corner and 20 to 60 to
        // its right.
        const DockRect strip{saved->x + 20, saved->y - 20, 40, 10};
        for (const DockScreen& s : screens)
            if (strip.intersects(s.visibleFrame)) return *saved;
    }
    const DockRect& v = pointerScreen.visibleFrame;
    return {v.midX() - panelWidth / 2, v.maxY() - 0.2 * v.height};
}

bool pointerNear(DockPoint pointer, const DockRect& panel, const DockRect& tab) {
    // The box around both also covers the gap between them, so crossing from tab to panel still
    // counts as near.
    return panel.united(tab).grownBy(24).holdsPointer(pointer);
}

}  // namespace DockGeometry

}  // namespace cratel
