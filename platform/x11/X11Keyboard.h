#pragma once
// The keyboard layer of the running program: one connection of its own to the X server with
// the key grabber and the raw key events on it, created on first use and kept for the run.
#include "platform/x11/Keymap.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"

namespace cratel::x11 {

class X11Keyboard {
public:
    static X11Keyboard& shared();
    X11Keyboard();

    KeyGrabber& grabber() { return grabber_; }
    RawKeyEvents& rawEvents() { return raw_; }
    // The keymap of the X server the application's windows are on, read now (an empty one
    // when they are on none).
    static Keymap applicationKeymap();

private:
    XConnection connection_;
    X11KeyGrabber grabber_;
    X11RawKeyEvents raw_;
};

}  // namespace cratel::x11
