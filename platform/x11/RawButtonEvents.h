#pragma once
// Every left-button press of the session, seen without taking it from the program it goes to.
// Interface of the X11 source and of the fake that logic tests drive.
#include <cstdint>
#include <functional>

#include "platform/x11/ScreenGeometry.h"

namespace cratel::x11 {

class RawButtonEvents {
public:
    virtual ~RawButtonEvents() = default;

    // False when the presses cannot be had: no X server, or one without XInput 2.1. Under
    // Xwayland only presses on X windows arrive. Starting twice is harmless.
    virtual bool start() = 0;
    virtual void stop() = 0;

    // The left button went down: where the pointer is, and the program window under it (the
    // client window inside a frame; 0 over the bare desktop). Delivered on the GUI thread.
    std::function<void(Point at, uint64_t window)> onLeftPress;
};

}  // namespace cratel::x11
