/*
 * Passes the docking logic's questions and orders on to two places: the window's frame, opacity
 * and plain hiding go to the panel, while presenting, hiding by the rules and the drag and
 * interaction state go to the visibility object. It keeps no state of its own for these.
 */
#include "main/panel/SearchPanelDockingHost.h"

#include "main/panel/PanelVisibility.h"
#include "main/panel/SearchPanel.h"

namespace cratel {

// `docking` receives this object, the tab and the screens, so all of them must be set up before
// it.
SearchPanelDockingHost::SearchPanelDockingHost(SearchPanel& panel, PanelVisibility& visibility, Prefs& prefs)
    : panel_(panel), visibility_(visibility), tab(prefs), docking(*this, tab, screens, prefs) {}

// Only the part in use counts: the window reaches below it, unseen.
DockRect SearchPanelDockingHost::panelFrame() const { return QtDockScreens::toDock(panel_.shownFrame()); }

void SearchPanelDockingHost::setPanelTopLeft(DockPoint topLeft) { QtDockScreens::moveTopLeft(panel_, topLeft); }

bool SearchPanelDockingHost::panelVisible() const { return panel_.isVisible(); }

void SearchPanelDockingHost::setPanelOpacity(double opacity) { panel_.setWindowOpacity(opacity); }

void SearchPanelDockingHost::present() { visibility_.present(); }

// Hides the window alone, whereas `hide` below goes through the controller's rules for text and
// staying on top.
void SearchPanelDockingHost::hidePanel() { panel_.hide(); }

void SearchPanelDockingHost::hide(bool keepText, bool force) { visibility_.hide(keepText, force); }

bool SearchPanelDockingHost::isDragging() const { return visibility_.isDragging(); }

bool SearchPanelDockingHost::userInteracted() const { return visibility_.userInteracted(); }

void SearchPanelDockingHost::setUserInteracted(bool value) { visibility_.setUserInteracted(value); }

}  // namespace cratel
