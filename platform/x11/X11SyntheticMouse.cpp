#include "platform/x11/X11SyntheticMouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>

namespace cratel::x11 {

namespace {
int pixel(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

X11SyntheticMouse::X11SyntheticMouse() {
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = display_ && XTestQueryExtension(display_.get(), &event, &error, &major, &minor);
}

bool X11SyntheticMouse::available() const { return xtest_ && !OwnDisplay::isWaylandSession(); }

void X11SyntheticMouse::move(Point to) {
    if (!xtest_) return;
    XTestFakeMotionEvent(display_.get(), -1, pixel(to.x), pixel(to.y), CurrentTime);
    XFlush(display_.get());
}

void X11SyntheticMouse::button(bool down) {
    if (!xtest_) return;
    XTestFakeButtonEvent(display_.get(), Button1, down ? True : False, CurrentTime);
    XFlush(display_.get());
}

void X11SyntheticMouse::press() { button(true); }
void X11SyntheticMouse::release() { button(false); }

std::optional<Point> X11SyntheticMouse::cursor() const {
    if (!display_) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_.get(), display_.root(), &root, &child, &rootX, &rootY, &x, &y, &mask)) return std::nullopt;
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

void X11SyntheticMouse::warp(Point to) {
    if (!display_) return;
    XWarpPointer(display_.get(), None, display_.root(), 0, 0, 0, 0, pixel(to.x), pixel(to.y));
    XFlush(display_.get());
}

}  // namespace cratel::x11
