#include "main/panel/SearchPanelDockingHost.h"

#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"

namespace cratel {

SearchPanelDockingHost::SearchPanelDockingHost(SearchPanelController& controller)
    : controller_(controller), docking(*this, tab, screens) {}

// Only the part in use counts: the window reaches below it, unseen.
DockRect SearchPanelDockingHost::panelFrame() const { return QtDockScreens::toDock(controller_.panel().shownFrame()); }

void SearchPanelDockingHost::setPanelTopLeft(DockPoint topLeft) {
    QtDockScreens::moveTopLeft(controller_.panel(), topLeft);
}

bool SearchPanelDockingHost::panelVisible() const { return controller_.panel().isVisible(); }

void SearchPanelDockingHost::setPanelOpacity(double opacity) { controller_.panel().setWindowOpacity(opacity); }

void SearchPanelDockingHost::present() { controller_.present(); }

void SearchPanelDockingHost::hidePanel() { controller_.panel().hide(); }

void SearchPanelDockingHost::hide(bool keepText, bool force) { controller_.hide(keepText, force); }

bool SearchPanelDockingHost::isDragging() const { return controller_.isDragging_; }

bool SearchPanelDockingHost::userInteracted() const { return controller_.userInteracted_; }

void SearchPanelDockingHost::setUserInteracted(bool value) { controller_.userInteracted_ = value; }

}  // namespace cratel
