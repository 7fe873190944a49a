#pragma once
// Every key press and release of the session, seen without taking anything from the program
// that has the focus: the source of double-tap and modifier-only shortcuts. Interface of the
// X11 source and of the fake that logic tests drive.
#include <cstdint>
#include <functional>

#include "platform/x11/Missing.h"

namespace cratel::x11 {

class RawKeyEvents {
public:
    virtual ~RawKeyEvents() = default;

    // False when the events cannot be had: no X server, or one without XInput 2.1. Under
    // Xwayland only the keys typed into X windows arrive. Starting twice is harmless.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // What start() lacks here; nothing when it can start.
    virtual Missing missing() = 0;

    // The held shortcut modifiers as event flags (keys::shiftFlag, ...), after every
    // change of them.
    std::function<void(uint64_t flags)> onModifiersChanged;
    // A key other than the four modifiers went down.
    std::function<void()> onKeyPress;
};

}  // namespace cratel::x11
