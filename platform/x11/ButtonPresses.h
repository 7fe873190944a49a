#pragma once
// Mouse-button presses anywhere in the session, seen without taking them from the window they
// go to: how the search panel learns of a click in another program or on the desktop.
// Interface of the X11 source and of the fake that tests drive.
#include <functional>

namespace cratel::x11 {

class ButtonPresses {
public:
    virtual ~ButtonPresses() = default;

    // False when presses cannot be had (no X server, no XInput 2.1). Under Xwayland only
    // presses on X windows arrive; the panel hears of the others as its loss of the keyboard.
    // Starting twice is harmless; stop() ends the delivery until the next start().
    virtual bool start() = 0;
    virtual void stop() = 0;

    // A button went down (1 left, 2 middle, 3 right, 8 and 9 side buttons; wheel steps are
    // not presses). Delivered on the GUI thread; the pointer's position is QCursor::pos().
    std::function<void(int button)> onPress;
};

}  // namespace cratel::x11
