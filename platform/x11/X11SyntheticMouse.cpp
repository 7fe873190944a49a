/*
 * Drives the pointer over a private X connection. Motion and button events need XTest and are
 * dropped without it, whereas reading the position and warping need only the connection.
 */
#include "platform/x11/X11SyntheticMouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>

namespace cratel::x11 {

namespace {
// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -0.5 gives -1.
int pixel(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

X11SyntheticMouse::X11SyntheticMouse() {
    int event = 0, error = 0, major = 0, minor = 0;
    // The connection is tested first so that no query goes out on a missing display.
    xtest_ = connection_.ok() && XTestQueryExtension(connection_.display(), &event, &error, &major, &minor);
}

Missing X11SyntheticMouse::missing() const {
    const Missing session = connection_.sessionMissing();
    if (session != Missing::nothing) return session;
    return xtest_ ? Missing::nothing : Missing::xTest;
}

void X11SyntheticMouse::move(Point to) {
    if (!xtest_) return;
    // Screen -1 means the one the pointer is on now.
    XTestFakeMotionEvent(connection_.display(), -1, pixel(to.x), pixel(to.y), CurrentTime);
    XFlush(connection_.display());
}

void X11SyntheticMouse::button(bool down) {
    if (!xtest_) return;
    XTestFakeButtonEvent(connection_.display(), Button1, down ? True : False, CurrentTime);
    XFlush(connection_.display());
}

void X11SyntheticMouse::press() { button(true); }
void X11SyntheticMouse::release() { button(false); }

std::optional<Point> X11SyntheticMouse::cursor() const {
    if (!connection_.ok()) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The query also fails when the pointer is on another screen than this root.
    if (!XQueryPointer(connection_.display(), connection_.root(), &root, &child, &rootX, &rootY, &x, &y, &mask)) return std::nullopt;
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

void X11SyntheticMouse::warp(Point to) {
    if (!connection_.ok()) return;
    // With the root as destination the coordinates are absolute; with no source window the move is
    // unconditional.
    XWarpPointer(connection_.display(), None, connection_.root(), 0, 0, 0, 0, pixel(to.x), pixel(to.y));
    XFlush(connection_.display());
}

}  // namespace cratel::x11
