#pragma once
// The edge tab's face: a small accent gradient, rounded on the side facing into the screen,
// with a grip. Hovering over it for a moment or clicking it asks its window to open the panel;
// pressing and dragging it moves the tab along the edge.
#include <QWidget>
#include <functional>
#include <optional>

#include "main/panel/Edge.h"
#include "platform/dispatch/WorkItem.h"

class QPainterPath;

namespace cratel {

class EdgeTabWindow;

class EdgeTabView final : public QWidget {
    Q_OBJECT
public:
    explicit EdgeTabView(EdgeTabWindow& owner);
    ~EdgeTabView() override;

    Edge side() const { return side_; }
    void setSide(Edge side);
    bool hovering() const { return hovering_; }
    // Drops a pending hover and any press, as when the tab leaves the screen.
    void reset();
    // The tab was shown or moved by the program: when that put it under a resting pointer, the
    // crossing this causes is not a hover (the pointer has to leave and come back).
    void placed();

    // The tab's outline in a w × h box: the two corners facing into the screen rounded.
    static QPainterPath outline(Edge side, double width, double height);

    // Without a compositor the window cuts the outline with a mask; the face then fills the
    // whole box, so no half-covered edge pixel shows black.
    void setCutByMask(bool cut);

    // Whether a mouse button is held anywhere now; tests replace it.
    std::function<bool()> mouseButtonsDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EdgeTabWindow& owner_;
    Edge side_ = Edge::left;
    bool cutByMask_ = false;
    bool hovering_ = false;
    dispatch::WorkItem hoverWork_;
    std::optional<double> dragStartY_;
    bool didDrag_ = false;
    // A pointer that is over the tab without having come in (the tab appeared under it, or a
    // press on the tab just ended): a crossing reported at this position is not a hover.
    std::optional<QPoint> restingPointer_;
};

}  // namespace cratel
