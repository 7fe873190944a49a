#include "platform/x11/X11RawKeyEvents.h"

#include "platform/x11/XConnection.h"

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

X11RawKeyEvents::X11RawKeyEvents(XConnection& connection) : connection_(connection) {
    if (connection_.ok()) events_ = connection_.listen([this](XEvent* e) { onEvent(e); });
}

X11RawKeyEvents::~X11RawKeyEvents() { stop(); }

// Asked once: XInput lets a client announce its version only once per connection.
bool X11RawKeyEvents::hasXInput21() {
    if (opcode_ != -1) return available_;
    int event = 0, error = 0;
    if (!XQueryExtension(connection_.display(), "XInputExtension", &opcode_, &event, &error)) {
        opcode_ = 0;
        return available_ = false;
    }
    int major = 2, minor = 1;
    available_ = XIQueryVersion(connection_.display(), &major, &minor) == Success &&
                 (major > 2 || (major == 2 && minor >= 1));
    return available_;
}

bool X11RawKeyEvents::start() {
    if (running_) return true;
    if (!connection_.ok() || XConnection::isWaylandSession() || !hasXInput21()) return false;
    keymap_ = Keymap::read(connection_.display());
    held_.clear();
    flags_ = 0;
    select(true);
    running_ = true;
    return true;
}

void X11RawKeyEvents::stop() {
    if (!running_) return;
    select(false);
    running_ = false;
    held_.clear();
    flags_ = 0;
}

void X11RawKeyEvents::select(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(connection_.display(), connection_.root(), &mask, 1);
    XFlush(connection_.display());
}

void X11RawKeyEvents::onEvent(XEvent* event) {
    if (!running_ || event->type != GenericEvent || event->xcookie.extension != opcode_ || !event->xcookie.data)
        return;
    const int type = event->xcookie.evtype;
    if (type != XI_RawKeyPress && type != XI_RawKeyRelease) return;
    const auto* raw = static_cast<const XIRawEvent*>(event->xcookie.data);
    if (raw->detail < 8 || raw->detail > 255) return;
    onKey(static_cast<uint8_t>(raw->detail), type == XI_RawKeyPress);
}

void X11RawKeyEvents::onKey(uint8_t keycode, bool down) {
    const uint64_t role = keymap_.roles[keycode];
    if (role == 0) {
        if (down && onKeyDown) onKeyDown();
        return;
    }
    if (down) held_.insert(keycode);
    else held_.erase(keycode);
    uint64_t flags = 0;
    for (uint8_t kc : held_) flags |= keymap_.roles[kc];
    if (flags == flags_) return;
    flags_ = flags;
    if (onModifiersChanged) onModifiersChanged(flags);
}

}  // namespace cratel::x11
