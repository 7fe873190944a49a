#pragma once
// Button presses of the whole session from XInput 2.1 raw events on the root window.
#include "platform/x11/ButtonPresses.h"
#include "platform/x11/RawInputSelection.h"

namespace cratel::x11 {

class XConnection;

class X11ButtonPresses final : public ButtonPresses {
public:
    explicit X11ButtonPresses(XConnection& connection);

    bool start() override { return raw_.start(); }
    void stop() override { raw_.stop(); }

private:
    RawInputSelection raw_;
};

}  // namespace cratel::x11
