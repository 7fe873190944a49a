#pragma once
// A connection of our own to the X server, apart from Qt's, so that requests and synthetic
// events never wait behind the toolkit's. Opening one installs an X error handler for the
// whole process: a window that vanishes between two requests must not end the program, which
// is what Xlib's own handler does.
typedef struct _XDisplay Display;

namespace cratel::x11 {

class OwnDisplay {
public:
    OwnDisplay();  // on $DISPLAY; null when no X server can be reached
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }
    unsigned long root() const;

    // A Wayland session: synthetic input and global listening reach only the X programs in it.
    static bool isWaylandSession();

private:
    Display* display_ = nullptr;
};

}  // namespace cratel::x11
