#pragma once
// What the docking logic needs of the search panel. Positions are in the docking
// space (DockGeometry.h); QtDockScreens::frameOf and moveTopLeft convert a window's.
#include "main/panel/DockGeometry.h"

namespace cratel {

class PanelDockingHost {
public:
    virtual ~PanelDockingHost() = default;

    virtual DockRect panelFrame() const = 0;
    virtual void setPanelTopLeft(DockPoint topLeft) = 0;
    virtual bool panelVisible() const = 0;
    // 1 opaque, 0 invisible; the docking fade steps through it.
    virtual void setPanelOpacity(double opacity) = 0;
    // Shows the panel above other windows with the field focused (PanelVisibility::present).
    virtual void present() = 0;
    // Takes the panel off the screen and nothing else: the field keeps its text and the rest of
    // closing does not run.
    virtual void hidePanel() = 0;
    // The ordinary closing (PanelVisibility::hide), with its Always-on-Top and after-load rules.
    virtual void hide(bool keepText, bool force) = 0;
    // A drag out of the result table is under way.
    virtual bool isDragging() const = 0;
    // Since the panel was shown the user typed, clicked in the table or moved the panel, or
    // it was opened by the shortcut, the menu or Always on Top.
    virtual bool userInteracted() const = 0;
    virtual void setUserInteracted(bool value) = 0;
};

}  // namespace cratel
