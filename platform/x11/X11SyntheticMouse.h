#pragma once
// The synthetic mouse on XTest, on a connection of its own: every step is flushed at once, so
// the server sees the steps in the order and at the times they were made.
#include "platform/x11/SyntheticMouse.h"
#include "platform/x11/XConnection.h"

namespace cratel::x11 {

class X11SyntheticMouse final : public SyntheticMouse {
public:
    X11SyntheticMouse();

    Missing missing() const override;
    void move(Point to) override;
    void press() override;
    void release() override;
    std::optional<Point> cursor() const override;
    void warp(Point to) override;

private:
    void button(bool down);

    XConnection connection_;
    bool xtest_ = false;
};

}  // namespace cratel::x11
