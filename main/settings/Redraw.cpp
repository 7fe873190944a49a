#include "main/settings/Redraw.h"

#include "platform/dispatch/Queue.h"

namespace cratel {

Redraw::Redraw(QWidget& view, std::function<void()> redraw) : view_(&view), redraw_(std::move(redraw)) {}

void Redraw::observe(Signal<>& objectWillChange) { subscriptions_.push_back(objectWillChange.connect([this] { request(); })); }

void Redraw::request() {
    if (*pending_) return;
    *pending_ = true;
    dispatch::mainQueue().async([view = view_, pending = pending_, this] {
        *pending = false;
        if (view) redraw_();
    });
}

}  // namespace cratel
