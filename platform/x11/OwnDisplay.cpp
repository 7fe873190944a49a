/*
 * Opens and closes a private Xlib connection, and tells from the environment whether the session
 * is Wayland. The error handler goes in once, before the first connection is opened, and is not
 * taken out when one closes.
 */
#include "platform/x11/OwnDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace cratel::x11 {

namespace {
int ignoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace

OwnDisplay::OwnDisplay() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(ignoreError); });
    display_ = XOpenDisplay(nullptr);
}

OwnDisplay::~OwnDisplay() {
    if (display_) XCloseDisplay(display_);
}

unsigned long OwnDisplay::root() const { return display_ ? DefaultRootWindow(display_) : 0; }

bool OwnDisplay::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // A non-empty XDG_SESSION_TYPE decides alone: "x11" gives false even when WAYLAND_DISPLAY is
    // set.
    if (type && *type) return std::strcmp(type, "wayland") == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

}  // namespace cratel::x11
