#include "platform/x11/X11RawButtonEvents.h"

#include <QSocketNotifier>

// X11 last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

namespace {
// Frames of window managers nest the program's window a level or two down.
constexpr int kMaxFrameDepth = 4;
}  // namespace

X11RawButtonEvents::X11RawButtonEvents() = default;

X11RawButtonEvents::~X11RawButtonEvents() { stop(); }

bool X11RawButtonEvents::start() {
    if (display_) return true;
    if (OwnDisplay::isWaylandSession()) return false;
    auto display = std::make_unique<OwnDisplay>();
    if (!*display) return false;
    Display* d = display->get();
    int event = 0, error = 0;
    int major = 2, minor = 1;
    if (!XQueryExtension(d, "XInputExtension", &opcode_, &event, &error) || XIQueryVersion(d, &major, &minor) != Success ||
        (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(d, display->root(), &mask, 1);
    wmState_ = XInternAtom(d, "WM_STATE", False);
    XFlush(d);
    display_ = std::move(display);
    notifier_ = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    return true;
}

void X11RawButtonEvents::stop() {
    // A listener may stop the events from inside the notifier's own signal.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    display_.reset();
}

void X11RawButtonEvents::drain() {
    int presses = 0;
    // Xlib may already hold events the socket will not announce again: read until empty.
    while (display_ && XPending(display_->get()) > 0) {
        XEvent event;
        XNextEvent(display_->get(), &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != opcode_ || !XGetEventData(display_->get(), &cookie)) continue;
        // Raw events carry the button as pressed, before any left-handed remapping.
        if (cookie.evtype == XI_RawButtonPress && static_cast<XIRawEvent*>(cookie.data)->detail == Button1) ++presses;
        XFreeEventData(display_->get(), &cookie);
    }
    // A listener may stop the events: check before every report.
    for (int i = 0; i < presses && display_; ++i) report();
}

void X11RawButtonEvents::report() {
    Display* d = display_->get();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(d, display_->root(), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // An override-redirect window (a menu, our banner) has no frame and no WM_STATE: it is its own client.
    const unsigned long client = child == None ? 0 : clientUnder(child, 0);
    if (onLeftPress) onLeftPress({double(rootX), double(rootY)}, client != 0 ? client : child);
}

// The program's window in a frame: the one a window manager marked with WM_STATE.
unsigned long X11RawButtonEvents::clientUnder(unsigned long topLevel, int depth) const {
    Display* d = display_->get();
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
