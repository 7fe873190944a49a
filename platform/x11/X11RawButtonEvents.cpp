#include "platform/x11/X11RawButtonEvents.h"

// X11 last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

namespace {
// Frames of window managers nest the program's window a level or two down.
constexpr int kMaxFrameDepth = 4;
}  // namespace

X11RawButtonEvents::X11RawButtonEvents() {
    if (connection_.ok()) events_ = connection_.listen([this](XEvent* e) { onEvent(e); });
}

X11RawButtonEvents::~X11RawButtonEvents() { stop(); }

// Asked once: XInput lets a client announce its version only once per connection.
bool X11RawButtonEvents::hasXInput21() {
    if (opcode_ != -1) return available_;
    int event = 0, error = 0;
    if (!XQueryExtension(connection_.display(), "XInputExtension", &opcode_, &event, &error)) {
        opcode_ = 0;
        return available_ = false;
    }
    int major = 2, minor = 1;
    available_ = XIQueryVersion(connection_.display(), &major, &minor) == Success &&
                 (major > 2 || (major == 2 && minor >= 1));
    wmState_ = XInternAtom(connection_.display(), "WM_STATE", False);
    return available_;
}

bool X11RawButtonEvents::start() {
    if (running_) return true;
    if (!connection_.ok() || XConnection::isWaylandSession() || !hasXInput21()) return false;
    select(true);
    running_ = true;
    return true;
}

void X11RawButtonEvents::stop() {
    if (!running_) return;
    select(false);
    running_ = false;
}

void X11RawButtonEvents::select(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(connection_.display(), connection_.root(), &mask, 1);
    XFlush(connection_.display());
}

void X11RawButtonEvents::onEvent(XEvent* event) {
    if (!running_ || event->type != GenericEvent || event->xcookie.extension != opcode_ || !event->xcookie.data ||
        event->xcookie.evtype != XI_RawButtonPress)
        return;
    // Raw events carry the button as pressed, before any left-handed remapping.
    if (static_cast<const XIRawEvent*>(event->xcookie.data)->detail == Button1) report();
}

void X11RawButtonEvents::report() {
    Display* d = connection_.display();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(d, connection_.root(), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // An override-redirect window (a menu, our banner) has no frame and no WM_STATE: it is its own client.
    const unsigned long client = child == None ? 0 : clientUnder(child, 0);
    if (onLeftPress) onLeftPress({double(rootX), double(rootY)}, client != 0 ? client : child);
}

// The program's window in a frame: the one a window manager marked with WM_STATE.
unsigned long X11RawButtonEvents::clientUnder(unsigned long topLevel, int depth) const {
    Display* d = connection_.display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool marked = XGetWindowProperty(d, topLevel, wmState_, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                           &after, &data) == Success &&
                        type != None;
    if (data) XFree(data);
    if (marked) return topLevel;
    if (depth >= kMaxFrameDepth) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    if (XQueryTree(d, topLevel, &root, &parent, &children, &n) && children)
        for (unsigned i = n; i-- > 0 && !found;) found = clientUnder(children[i], depth + 1);
    if (children) XFree(children);
    return found;
}

}  // namespace cratel::x11
