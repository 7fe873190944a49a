#pragma once
// A thin scroll bar over the trailing edge of a list, shown while the list scrolls or the
// pointer comes near it and hidden a second later, so the rows keep their full width whether
// or not the list can scroll. It drives the list's own (hidden) vertical scroll bar.
// Main thread only.
#include <QScrollBar>

#include "platform/dispatch/WorkItem.h"

class QAbstractScrollArea;

namespace cratel {

class OverlayScroller : public QScrollBar {
public:
    explicit OverlayScroller(QAbstractScrollArea& area);
    ~OverlayScroller() override;

    // Shows the scroller for a while when the list can scroll.
    void reveal();
    // Keeps it over the trailing edge of the list's viewport; call when the list is resized.
    void place();
    // Whether `point` (in the list's viewport) is near enough to reveal it.
    bool isNear(const QPoint& point) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void hideLater();

    QAbstractScrollArea& area_;
    dispatch::WorkItem hiding_;
    QColor styledFor_;
};

}  // namespace cratel
