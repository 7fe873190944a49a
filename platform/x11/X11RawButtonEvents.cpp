#include "platform/x11/X11RawButtonEvents.h"

// X11 last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

namespace {
// Frames of window managers nest the program's window a level or two down.
constexpr int kMaxFrameDepth = 4;
}  // namespace

X11RawButtonEvents::X11RawButtonEvents()
    : raw_(connection_, {XI_RawButtonPress}, [this](int, int button) {
          // Raw events carry the button as pressed, before any left-handed remapping.
          if (button == Button1) report();
      }) {
    if (connection_.ok()) wmState_ = XInternAtom(connection_.display(), "WM_STATE", False);
}

X11RawButtonEvents::~X11RawButtonEvents() = default;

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
