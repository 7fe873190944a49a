#pragma once
// Draws a view again after a change of the objects it observes, on a later turn of the main
// queue: a redraw may replace the control whose change brought it, changes in one turn make
// one redraw, and none runs once the view is gone. A view that is not on
// screen (another tab, a closed window) is redrawn when it is shown again instead, so a live
// drag redraws only what can be seen.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/observable/Signal.h"

namespace cratel {

class Redraw {
public:
    Redraw(QWidget& view, std::function<void()> redraw);
    ~Redraw();
    Redraw(const Redraw&) = delete;
    Redraw& operator=(const Redraw&) = delete;

    void observe(Signal<>& objectWillChange);
    void request();

private:
    class ShowWatch;
    void run();

    QPointer<QWidget> view_;
    std::function<void()> redraw_;
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
    bool stale_ = false;
    ShowWatch* watch_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace cratel
