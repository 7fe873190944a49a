/*
 * Opens the display and passes its events to listeners on Qt's event loop. Socket wake-ups and
 * queued requests end in the same drain loop. Without a display the object stays inert: accessors
 * return null or 0, and draining returns at once.
 */
#include "platform/x11/XConnection.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <mutex>

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

namespace cratel::x11 {

namespace {

// Xlib's own handler exits the process on any error.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// XSetErrorHandler is process-wide, so later connections must not set it again.
void installErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(ignoreError); });
}

}  // namespace

XConnection::XConnection() {
    installErrorHandler();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

XConnection::~XConnection() {
    // Goes before XCloseDisplay, which closes the socket the notifier watches.
    delete notifier_;
    if (display_) XCloseDisplay(display_);
}

xcb_connection_t* XConnection::xcb() const { return display_ ? XGetXCBConnection(display_) : nullptr; }

unsigned long XConnection::root() const { return display_ ? DefaultRootWindow(display_) : 0; }

Subscription XConnection::listen(std::function<void(XEvent*)> listener) { return events_.connect(std::move(listener)); }

void XConnection::drainSoon() {
    // Several calls before the next turn share one queued drain.
    if (!display_ || drainQueued_) return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void XConnection::drain() {
    // Cleared before the loop, so a listener calling drainSoon() gets a fresh drain.
    drainQueued_ = false;
    if (!display_) return;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        const bool generic = event.type == GenericEvent && XGetEventData(display_, &event.xcookie);
        events_.emit(&event);
        // The cookie's data ends here; listeners must copy what they keep.
        if (generic) XFreeEventData(display_, &event.xcookie);
    }
}

Missing XConnection::sessionMissing() const { return ok() ? Missing::nothing : Missing::xServer; }

bool XConnection::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && *type) return std::strcmp(type, "wayland") == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

}  // namespace cratel::x11
