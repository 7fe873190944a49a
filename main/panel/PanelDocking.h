#pragma once
// Docking the search panel to the left or right edge of a screen, behind an edge tab.
//
// Undocked, the panel opens where the user last left it (or near the top of the pointer's
// screen). Dropping it at a screen edge fades it out and shows the tab there; hovering over or
// clicking the tab opens the panel beside it, and a panel opened that way closes by itself when
// the pointer wanders off before the user does anything. Dropping it away from the edges undocks
// it. Settings: "dockEdge", "dockX", "dockY" (the tab's centre) and "panelTopLeft", all in the
// docking space (DockGeometry.h).
//
// The controller owns one PanelDocking and calls it at these moments:
//   - the background reports a drag released at a point: panelDropped(point)
//   - the pointer enters / leaves the panel's background: pointerEnteredPanel() / pointerLeftPanel()
//   - toggle() or show(query) opens the panel: placeForOpening(), then present()
//   - present() runs: panelPresented()
//   - hide() does not bail out (Always on Top): cancelCollapse(); and after it ordered a visible
//     panel out: showTabIfDocked()
// It reads the dock edge through dock(). Main thread only; timed steps run on
// dispatch::mainQueue().
#include <optional>

#include "main/core/Prefs.h"
#include "main/panel/DockScreens.h"
#include "main/panel/DockTab.h"
#include "main/panel/PanelDockingHost.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/dispatch/WorkItem.h"

namespace cratel {

class PanelDocking {
public:
    // Reads the docked state back and, when docked, shows the tab at once. Installs the primary
    // screen's centre as dockX's default in `prefs` until destroyed. All four must outlive it.
    PanelDocking(PanelDockingHost& host, DockTab& tab, DockScreens& screens, Prefs& prefs);
    ~PanelDocking();
    PanelDocking(const PanelDocking&) = delete;
    PanelDocking& operator=(const PanelDocking&) = delete;

    std::optional<Edge> dock() const { return dock_; }
    // The current showing was started by the tab, so the pointer watch applies.
    bool openedFromTab() const { return openedFromTab_; }

    void panelDropped(DockPoint drop);
    void pointerEnteredPanel();
    void pointerLeftPanel();
    // Not opened from the tab: beside the tab when docked, else the free place.
    void placeForOpening();
    void panelPresented();
    void cancelCollapse();
    void showTabIfDocked();

    void dockTo(Edge edge, double y, const DockScreen& screen);
    void positionNextToTab(Edge edge);
    void positionFree();
    // The screen holding ("dockX", "dockY"), else the main one, else the first.
    DockScreen dockScreen() const;
    // The screen holding the pointer, else the main one, else the first.
    DockScreen screenForMouse() const;

private:
    DockScreen screenHolding(DockPoint p) const;
    void openFromTab();
    void watchPointer();
    void fadeOutThenShowTab();
    void finishFade();
    void undock(const DockRect& panel);

    PanelDockingHost& host_;
    DockTab& tab_;
    DockScreens& screens_;
    Prefs& prefs_;

    std::optional<Edge> dock_;
    bool openedFromTab_ = false;
    dispatch::WorkItem collapseWork_;
    dispatch::RepeatingTimer hoverTimer_;
    int pointerMisses_ = 0;
    dispatch::RepeatingTimer fadeFrames_;
    dispatch::WorkItem fadeEnd_;
    dispatch::TimePoint fadeStart_{};
};

}  // namespace cratel
