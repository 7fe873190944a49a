#pragma once
// Button presses of the whole session from XInput 2.1 raw events on the root window. Raw events
// arrive whichever window the press goes to and whoever grabs the pointer, and take nothing
// from that window.
#include "platform/observable/Signal.h"
#include "platform/x11/ButtonPresses.h"

typedef union _XEvent XEvent;

namespace cratel::x11 {

class XConnection;

class X11ButtonPresses final : public ButtonPresses {
public:
    explicit X11ButtonPresses(XConnection& connection);
    ~X11ButtonPresses() override;

    bool start() override;
    void stop() override;

private:
    bool hasXInput21();
    void select(bool on);
    void onEvent(XEvent* event);

    XConnection& connection_;
    Subscription events_;
    int opcode_ = -1;  // XInput's major opcode, -1 before it was asked for
    bool available_ = false;
    bool running_ = false;
};

}  // namespace cratel::x11
