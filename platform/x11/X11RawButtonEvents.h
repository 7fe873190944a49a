#pragma once
// Left-button presses of the whole session from XInput 2.1 raw events on the root window, on
// a connection of our own. Raw events reach us whatever window the press goes to and whoever
// grabs the pointer, and take nothing from that window.
#include "platform/x11/RawButtonEvents.h"
#include "platform/x11/RawInputSelection.h"
#include "platform/x11/XConnection.h"

namespace cratel::x11 {

class X11RawButtonEvents final : public RawButtonEvents {
public:
    X11RawButtonEvents();
    ~X11RawButtonEvents() override;

    bool start() override { return raw_.start(); }
    void stop() override { raw_.stop(); }

private:
    void report();
    unsigned long clientUnder(unsigned long topLevel, int depth) const;

    XConnection connection_;
    RawInputSelection raw_;
    unsigned long wmState_ = 0;
};

}  // namespace cratel::x11
