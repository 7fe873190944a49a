#pragma once
// The search panel as the docking logic sees it (its window and its showing and hiding),
// together with the edge tab and the screens that docking works with. The controller owns one
// and hands the docking moments to `docking` (PanelDocking.h lists them).
#include "main/panel/EdgeTabWindow.h"
#include "main/panel/PanelDocking.h"
#include "main/panel/PanelDockingHost.h"
#include "main/panel/QtDockScreens.h"

namespace cratel {

class PanelVisibility;
class SearchPanel;

class SearchPanelDockingHost final : public PanelDockingHost {
public:
    SearchPanelDockingHost(SearchPanel& panel, PanelVisibility& visibility, Prefs& prefs);

    DockRect panelFrame() const override;
    void setPanelTopLeft(DockPoint topLeft) override;
    bool panelVisible() const override;
    void setPanelOpacity(double opacity) override;
    void present() override;
    void hidePanel() override;
    void hide(bool keepText, bool force) override;
    bool isDragging() const override;
    bool userInteracted() const override;
    void setUserInteracted(bool value) override;

private:
    SearchPanel& panel_;
    PanelVisibility& visibility_;

public:
    EdgeTabWindow tab;
    QtDockScreens screens;
    // Last: when docked it places the tab as it is made.
    PanelDocking docking;
};

}  // namespace cratel
