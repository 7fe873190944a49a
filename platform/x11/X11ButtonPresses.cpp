#include "platform/x11/X11ButtonPresses.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <cstring>

namespace cratel::x11 {

namespace {

// Xlib's default handler ends the process on any error; a failed request here must not.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool isWheel(int button) { return button >= 4 && button <= 7; }

}  // namespace

X11ButtonPresses::X11ButtonPresses() = default;

X11ButtonPresses::~X11ButtonPresses() {
    delete notifier_;
    if (display_) XCloseDisplay(display_);
}

bool X11ButtonPresses::open() {
    if (display_) return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return false;  // the rest of the session is out of sight there
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 2, minor = 1;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    return true;
}

void X11ButtonPresses::select(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)];
    std::memset(bits, 0, sizeof bits);
    if (on) XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XFlush(display_);
}

bool X11ButtonPresses::start() {
    if (!open()) return false;
    if (!running_) select(true);
    running_ = true;
    return true;
}

void X11ButtonPresses::stop() {
    if (!display_ || !running_) return;
    select(false);
    running_ = false;
}

// Everything Xlib has read must be handled now: the socket will not signal it again.
void X11ButtonPresses::drain() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie)) continue;
        int button = 0;
        if (cookie->evtype == XI_RawButtonPress) button = static_cast<const XIRawEvent*>(cookie->data)->detail;
        XFreeEventData(display_, cookie);
        if (button > 0 && !isWheel(button) && running_ && onPress) onPress(button);
    }
}

}  // namespace cratel::x11
