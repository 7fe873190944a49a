#pragma once
// The small window at a screen edge that stands for the docked panel. It floats above other
// windows on every desktop and never takes the keyboard.
#include <QWidget>

#include "main/panel/DockTab.h"

namespace cratel {

class EdgeTabView;
class Prefs;

class EdgeTabWindow final : public QWidget, public DockTab {
    Q_OBJECT
public:
    // Its look follows the panel colour in `prefs`, which outlives it.
    explicit EdgeTabWindow(Prefs& prefs);

    void place(Edge edge, double y, const DockRect& screenFrame) override;
    void hideTab() override;
    DockRect frame() const override { return frame_; }

    Edge side() const { return side_; }
    // The whole frame of the screen the tab was last placed on.
    const DockRect& screenFrame() const { return screenFrame_; }
    EdgeTabView& tabView() { return *tabView_; }

    // Moves the tab along its edge so its bottom lies at `originY`; keeps its x.
    void moveOriginY(double originY);

private:
    void moveTo(const DockRect& frame);
    void applyShape();

    EdgeTabView* tabView_;
    Edge side_ = Edge::left;
    DockRect screenFrame_;
    DockRect frame_;
};

}  // namespace cratel
