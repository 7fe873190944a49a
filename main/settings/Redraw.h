#pragma once
// Draws a view again after a change of the objects it observes. The objects announce a
// change before they store it, so the redraw runs on a later turn of the main queue; changes
// in one turn make one redraw, and none runs once the view is gone.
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

    void observe(Signal<>& objectWillChange);
    void request();

private:
    QPointer<QWidget> view_;
    std::function<void()> redraw_;
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
    std::vector<Subscription> subscriptions_;
};

}  // namespace cratel
