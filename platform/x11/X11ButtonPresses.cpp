#include "platform/x11/X11ButtonPresses.h"

#include "platform/x11/XConnection.h"

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

namespace {
bool isWheel(int button) { return button >= 4 && button <= 7; }
}  // namespace

X11ButtonPresses::X11ButtonPresses(XConnection& connection) : connection_(connection) {
    if (connection_.ok()) events_ = connection_.listen([this](XEvent* e) { onEvent(e); });
}

X11ButtonPresses::~X11ButtonPresses() { stop(); }

// Asked once: XInput lets a client announce its version only once per connection.
bool X11ButtonPresses::hasXInput21() {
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

bool X11ButtonPresses::start() {
    if (running_) return true;
    if (!connection_.ok() || XConnection::isWaylandSession() || !hasXInput21()) return false;
    select(true);
    running_ = true;
    return true;
}

void X11ButtonPresses::stop() {
    if (!running_) return;
    select(false);
    running_ = false;
}

void X11ButtonPresses::select(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(connection_.display(), connection_.root(), &mask, 1);
    XFlush(connection_.display());
}

void X11ButtonPresses::onEvent(XEvent* event) {
    if (!running_ || event->type != GenericEvent || event->xcookie.extension != opcode_ || !event->xcookie.data ||
        event->xcookie.evtype != XI_RawButtonPress)
        return;
    const int button = static_cast<const XIRawEvent*>(event->xcookie.data)->detail;
    if (button > 0 && !isWheel(button) && onPress) onPress(button);
}

}  // namespace cratel::x11
