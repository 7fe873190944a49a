/*
 * Merges change signals into one queued redraw: request() posts it, and the Show filter runs a
 * redraw put off while the view was hidden.
 */
#include "main/settings/Redraw.h"

#include <QEvent>

#include "platform/dispatch/Queue.h"

namespace cratel {

class Redraw::ShowWatch : public QObject {
public:
    ShowWatch(QWidget& view, Redraw& redraw) : QObject(&view), redraw_(redraw) { view.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && redraw_.stale_) redraw_.run();
        return false;
    }

private:
    Redraw& redraw_;
};

// The watch is created last, as it keeps a reference to this object.
Redraw::Redraw(QWidget& view, std::function<void()> redraw)
    : view_(&view), redraw_(std::move(redraw)), watch_(new ShowWatch(view, *this)) {}

// The view outlives its members: the watch must not reach this after it is gone.
Redraw::~Redraw() { delete watch_; }

void Redraw::run() {
    stale_ = false;
    redraw_();
}

void Redraw::observe(Signal<>& objectWillChange) { subscriptions_.push_back(objectWillChange.connect([this] { request(); })); }

void Redraw::request() {
    if (*pending_) return;
    *pending_ = true;
    // The flag is shared by value, so the block can clear it before checking whether the view
    // still exists.
    dispatch::mainQueue().async([view = view_, pending = pending_, this] {
        *pending = false;
        if (!view) return;
        if (view->isVisible()) run();
        else stale_ = true;
    });
}

}  // namespace cratel
