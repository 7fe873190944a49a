#pragma once
// The left mouse button and the pointer, driven as if by the user: events other programs
// cannot tell from a real mouse. Interface of the XTest mouse and of the recording fake.
#include <optional>

#include "platform/x11/Missing.h"
#include "platform/x11/ScreenGeometry.h"

namespace cratel::x11 {

class SyntheticMouse {
public:
    virtual ~SyntheticMouse() = default;

    // False without an X server or without the XTest extension. Under Xwayland the events
    // reach the X programs only (a DJ program under Wine is one); Wayland programs never see them.
    bool available() const { return missing() == Missing::nothing; }
    // Why it is not available; nothing when it is.
    virtual Missing missing() const = 0;
    // Moves the pointer there as a motion of the mouse (programs under it see the move).
    virtual void move(Point to) = 0;
    virtual void press() = 0;
    virtual void release() = 0;
    // Where the pointer is; none without an X server.
    virtual std::optional<Point> cursor() const = 0;
    // Puts the pointer there without a motion of the mouse.
    virtual void warp(Point to) = 0;
};

}  // namespace cratel::x11
