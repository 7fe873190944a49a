/*
 * Moves the panel between free and docked and decides when a panel opened from the tab closes by
 * itself. A drop either stores an edge and fades the panel into the tab, or clears the edge and
 * stores the panel's corner. Opening from the tab starts a pointer watch, which runs beside the
 * delayed close set off when the pointer leaves the panel; both give way once the user has
 * interacted. dock_ is the live state, and the settings hold what the next start reads back.
 */
#include "main/panel/PanelDocking.h"

#include <algorithm>
#include <chrono>

#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {

constexpr auto watchInterval = dispatch::seconds(0.25);
// Three misses in a row close the panel. At 0.25 s a check, the third comes half a second after
// the first, so a brief slip off the panel is forgiven.
constexpr int missesBeforeClosing = 3;
constexpr auto collapseDelay = dispatch::seconds(0.6);
constexpr auto fadeDuration = dispatch::seconds(0.15);
constexpr auto fadeFrame = std::chrono::milliseconds(16);

}  // namespace

PanelDocking::PanelDocking(PanelDockingHost& host, DockTab& tab, DockScreens& screens, Prefs& prefs)
    : host_(host), tab_(tab), screens_(screens), prefs_(prefs) {
    // Installed before anything below reads the settings: dockScreen() asks for dockX, whose
    // default comes from here.
    prefs_.mainScreenCenterX = [this] {
        const auto main = screens_.mainScreen();
        return main ? main->frame.midX() : 0.0;
    };
    dock_ = edgeFromText(prefs_.dockEdge());
    tab_.onHover = [this] { openFromTab(); };
    tab_.onMoved = [this](double centreY) { prefs_.setDockY(centreY); };
    if (dock_) tab_.place(*dock_, prefs_.dockY(), dockScreen().frame);
}

PanelDocking::~PanelDocking() {
    collapseWork_.cancel();
    fadeEnd_.cancel();
    // These callbacks capture this object, while the tab and the settings outlive it. The centre
    // gets a plain 0 instead of null so that it can still be called.
    tab_.onHover = nullptr;
    tab_.onMoved = nullptr;
    prefs_.mainScreenCenterX = [] { return 0.0; };
}

void PanelDocking::panelDropped(DockPoint drop) {
    host_.setUserInteracted(true);
    const auto all = screens_.screens();
    const auto index = DockGeometry::screenAt(drop, all);
    // A drop point that lies on no screen falls back to the pointer's screen, then the main one,
    // then the first.
    const DockScreen screen = index ? all[*index] : screenForMouse();
    const DockRect panel = host_.panelFrame();
    if (const auto edge = DockGeometry::dropEdge(drop, screen.frame, panel)) dockTo(*edge, drop.y, screen);
    else undock(panel);
}

void PanelDocking::undock(const DockRect& panel) {
    dock_.reset();
    prefs_.setDockEdge(std::nullopt);
    tab_.hideTab();
    // y grows upward in docking space, so maxY() is the panel's top.
    prefs_.setPanelTopLeft(std::pair{panel.minX(), panel.maxY()});
}

void PanelDocking::dockTo(Edge edge, double y, const DockScreen& screen) {
    dock_ = edge;
    prefs_.setDockEdge(edgeText(edge));
    prefs_.setDockY(DockGeometry::dockY(y, screen.frame));
    // dockX records which screen the tab is on, not where the edge lies: a screen from x 1920 to
    // 3840 stores 2880, a point well inside it for dockScreen() to find again.
    prefs_.setDockX(screen.frame.midX());
    fadeOutThenShowTab();
}

void PanelDocking::fadeOutThenShowTab() {
    dispatch::Queue& queue = dispatch::mainQueue();
    fadeStart_ = queue.clock().now();
    fadeFrames_ = dispatch::RepeatingTimer(queue, fadeFrame, [this] {
        const auto elapsed = dispatch::mainQueue().clock().now() - fadeStart_;
        // Opacity follows the clock, not the number of frames, so late frames do not stretch the
        // fade: 75 ms into the 150 ms gives 0.5. The lower bound covers a frame that runs after
        // the end.
        host_.setPanelOpacity(std::max(0.0, 1.0 - double(elapsed.count()) / double(fadeDuration.count())));
    });
    fadeEnd_.cancel();
    fadeEnd_ = queue.asyncAfter(fadeDuration, [this] { finishFade(); });
}

void PanelDocking::finishFade() {
    fadeFrames_.stop();
    host_.hidePanel();
    // Restored only after the panel is off the screen, or it would flash up fully opaque; the next
    // showing needs it opaque again.
    host_.setPanelOpacity(1.0);
    if (dock_) tab_.place(*dock_, prefs_.dockY(), dockScreen().frame);
}

void PanelDocking::positionNextToTab(Edge edge) {
    host_.setPanelTopLeft(DockGeometry::topLeftBesideTab(edge, prefs_.dockY(), dockScreen(), Theme::width));
}

void PanelDocking::positionFree() {
    std::optional<DockPoint> saved;
    if (const auto p = prefs_.panelTopLeft()) saved = DockPoint{p->first, p->second};
    host_.setPanelTopLeft(DockGeometry::freeTopLeft(saved, screenForMouse(), screens_.screens(), Theme::width));
}

DockScreen PanelDocking::screenHolding(DockPoint p) const {
    const auto all = screens_.screens();
    if (const auto index = DockGeometry::screenAt(p, all)) return all[*index];
    if (const auto main = screens_.mainScreen()) return *main;
    // With no screens at all an empty frame is returned, so callers need no check of their own.
    return all.empty() ? DockScreen{} : all.front();
}

DockScreen PanelDocking::dockScreen() const { return screenHolding({prefs_.dockX(), prefs_.dockY()}); }

DockScreen PanelDocking::screenForMouse() const { return screenHolding(screens_.pointer()); }

void PanelDocking::placeForOpening() {
    // This also ends the automatic closing: a pointer watch still running stops at its next check,
    // and pointerLeftPanel() does nothing.
    openedFromTab_ = false;
    if (dock_) positionNextToTab(*dock_);
    else positionFree();
}

void PanelDocking::panelPresented() {
    // A panel opened again while it was fading into the tab stays open.
    if (fadeFrames_.isRunning()) {
        fadeFrames_.stop();
        fadeEnd_.cancel();
        host_.setPanelOpacity(1.0);
    }
    tab_.hideTab();
}

void PanelDocking::openFromTab() {
    // The tab can report a hover while the panel is still up, for example during a fade; that one
    // is ignored.
    if (!dock_ || host_.panelVisible()) return;
    openedFromTab_ = true;
    host_.setUserInteracted(false);
    // The place is set before present(), so the panel does not appear at its old position first.
    positionNextToTab(*dock_);
    host_.present();
    watchPointer();
}

// Needed besides pointerLeftPanel(), because a pointer that never reaches the panel never leaves
// it either. The tab's frame counts as near too, since the pointer starts out there.
void PanelDocking::watchPointer() {
    hoverTimer_.stop();
    pointerMisses_ = 0;
    hoverTimer_ = dispatch::RepeatingTimer(dispatch::mainQueue(), watchInterval, [this] {
        if (!host_.panelVisible() || !openedFromTab_ || host_.userInteracted()) {
            hoverTimer_.stop();
            return;
        }
        const bool near = DockGeometry::pointerNear(screens_.pointer(), host_.panelFrame(), tab_.frame());
        if (near || host_.isDragging()) {
            pointerMisses_ = 0;
            return;
        }
        if (++pointerMisses_ < missesBeforeClosing) return;
        hoverTimer_.stop();
        host_.hide(false, false);
    });
}

void PanelDocking::pointerEnteredPanel() { collapseWork_.cancel(); }

void PanelDocking::pointerLeftPanel() {
    if (!openedFromTab_ || host_.userInteracted() || host_.isDragging()) return;
    collapseWork_.cancel();
    collapseWork_ = dispatch::mainQueue().asyncAfter(collapseDelay, [this] {
        if (host_.userInteracted() || host_.isDragging()) return;
        // Leaving the background is not yet leaving the panel: a pointer that is inside the frame
        // after the 0.6 s keeps it open.
        if (host_.panelFrame().holdsPointer(screens_.pointer())) return;
        host_.hide(false, false);
    });
}

// Stops both ways of closing by itself, so that neither fires later on a panel that has been
// opened anew.
void PanelDocking::cancelCollapse() {
    collapseWork_.cancel();
    hoverTimer_.stop();
}

void PanelDocking::showTabIfDocked() {
    if (dock_) tab_.place(*dock_, prefs_.dockY(), dockScreen().frame);
}

}  // namespace cratel
