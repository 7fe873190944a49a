#pragma once
// Left-button presses of the whole session from XInput 2.1 raw events on the root window, on
// a connection of our own. Raw events reach us whatever window the press goes to and whoever
// grabs the pointer, and take nothing from that window.
#include "platform/observable/Signal.h"
#include "platform/x11/RawButtonEvents.h"
#include "platform/x11/XConnection.h"

typedef union _XEvent XEvent;

namespace cratel::x11 {

class X11RawButtonEvents final : public RawButtonEvents {
public:
    X11RawButtonEvents();
    ~X11RawButtonEvents() override;

    bool start() override;
    void stop() override;

private:
    bool hasXInput21();
    void select(bool on);
    void onEvent(XEvent* event);
    void report();
    unsigned long clientUnder(unsigned long topLevel, int depth) const;

    XConnection connection_;
    Subscription events_;
    int opcode_ = -1;  // XInput's major opcode, -1 before it was asked for
    bool available_ = false;
    bool running_ = false;
    unsigned long wmState_ = 0;
};

}  // namespace cratel::x11
