/*
 * Plain structs implement the interfaces the docking logic calls, with public fields that a test
 * sets as input or reads as a record. FakeHost closes the loop: present() and hide() change its
 * state and then call back into PanelDocking through the docking pointer, and without that pointer
 * the callbacks are skipped. FakeTab takes its rect from the real DockGeometry, so positions read
 * from it follow the production rules.
 */
#pragma once
// Stand-ins for what the docking logic talks to: screens of any size with a pointer the test
// moves, a tab that records where it was put, and a controller that keeps the panel's frame and
// closes it the way the real one does.
#include <optional>
#include <utility>
#include <vector>

#include "main/panel/DockScreens.h"
#include "main/panel/DockTab.h"
#include "main/panel/PanelDocking.h"
#include "main/panel/PanelDockingHost.h"
#include "panel/DockPrinters.h"

namespace cratel::testing {

struct FakeScreens final : DockScreens {
    std::vector<DockScreen> list;
    std::optional<size_t> mainIndex = 0;
    DockPoint mouse;

    std::vector<DockScreen> screens() const override { return list; }
    std::optional<DockScreen> mainScreen() const override {
        // An index past the list counts as no main screen, so an empty list gives none even with
        // the default index 0.
        if (!mainIndex || *mainIndex >= list.size()) return std::nullopt;
        return list[*mainIndex];
    }
    DockPoint pointer() const override { return mouse; }
};

struct FakeTab final : DockTab {
    bool shown = false;
    std::optional<Edge> edge;
    double placedY = 0;
    DockRect placedOn;
    DockRect rect;
    int placements = 0;

    void place(Edge e, double y, const DockRect& screenFrame) override {
        shown = true;
        edge = e;
        placedY = y;
        placedOn = screenFrame;
        rect = DockGeometry::tabFrame(e, y, screenFrame);
        ++placements;
    }
    // The rect stays, so frame() still reports the last place while the tab is hidden.
    void hideTab() override { shown = false; }
    DockRect frame() const override { return rect; }
};

struct FakeHost final : PanelDockingHost {
    PanelDocking* docking = nullptr;
    DockRect frame{600, 700, 700, 88};
    bool visible = false;
    double opacity = 1;
    bool dragging = false;
    bool interacted = false;
    int presents = 0;
    std::vector<std::pair<bool, bool>> hides;  // (keepText, force)

    DockRect panelFrame() const override { return frame; }
    void setPanelTopLeft(DockPoint p) override {
        frame.x = p.x;
        // The rect's origin is its bottom left with y up: a top of 788 and a height of 88 give y
        // 700.
        frame.y = p.y - frame.height;
    }
    bool panelVisible() const override { return visible; }
    void setPanelOpacity(double o) override { opacity = o; }
    void present() override {
        visible = true;
        opacity = 1;
        ++presents;
        if (docking) docking->panelPresented();
    }
    void hidePanel() override { visible = false; }
    // The call is recorded and a pending collapse cancelled even when the panel is already hidden.
    // The tab is brought back only when this call closed the panel, and after visible is false, so
    // the docking logic sees it closed.
    void hide(bool keepText, bool force) override {
        hides.emplace_back(keepText, force);
        if (docking) docking->cancelCollapse();
        if (!visible) return;
        visible = false;
        if (docking) docking->showTabIfDocked();
    }
    bool isDragging() const override { return dragging; }
    bool userInteracted() const override { return interacted; }
    void setUserInteracted(bool v) override { interacted = v; }

    DockPoint topLeft() const { return {frame.minX(), frame.maxY()}; }
};

}  // namespace cratel::testing
