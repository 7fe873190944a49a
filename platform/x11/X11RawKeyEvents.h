#pragma once
// Raw key events on X11: XInput 2.1 delivers every key press and release of the master
// keyboards to the root window of any client that asks, without a grab and without taking
// the keys from anyone. Raw events carry no modifier state, so the held modifiers are kept
// here as a set of key codes (a release may be reported twice: removing is idempotent).
#include <set>

#include "platform/x11/Keymap.h"
#include "platform/x11/RawInputSelection.h"
#include "platform/x11/RawKeyEvents.h"

namespace cratel::x11 {

class XConnection;

class X11RawKeyEvents final : public RawKeyEvents {
public:
    explicit X11RawKeyEvents(XConnection& connection);
    ~X11RawKeyEvents() override;

    bool start() override;
    void stop() override;
    Missing missing() override { return raw_.missing(); }

private:
    void onKey(uint8_t keycode, bool down);

    XConnection& connection_;
    RawInputSelection raw_;
    Keymap keymap_;
    std::set<uint8_t> held_;
    uint64_t flags_ = 0;
};

}  // namespace cratel::x11
