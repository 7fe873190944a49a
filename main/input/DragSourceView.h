#pragma once
// The drag source of deck loads: a 24 × 24 window above every other (override-redirect, so no
// window manager moves, decorates or refuses it) that starts a file drag of its track when the
// left button goes down on it, and leaves the screen as soon as the drag has begun so that the
// drop lands on the window underneath. One window serves every load.
#include <QPointer>

#include "main/input/DragSource.h"

namespace cratel {

class DragSourceView final : public DragSource {
public:
    DragSourceView();
    ~DragSourceView() override;

    void showAt(const std::string& path, x11::Point at, Events events) override;
    void remove() override;
    uint64_t windowId() override;
    bool pointerFree() override;
    void cancelDrag() override;

private:
    class Window;
    QPointer<Window> window_;
};

}  // namespace cratel
