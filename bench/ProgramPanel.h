#pragma once
// The real program's panel seen from outside, for the benchmarks that run the whole program on
// a private desktop: how tall its window shows, and a search asked for over the session bus.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace cratel::bench {

// The height the program's visible 700-pixel-wide window (the panel) shows, else 0: the panel's
// window keeps its full height and shows the part in use through its shape.
class PanelProbe {
public:
    explicit PanelProbe(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
        if (x_) pidAtom_ = XInternAtom(x_, "_NET_WM_PID", False);
    }
    ~PanelProbe() {
        if (x_) XCloseDisplay(x_);
    }
    PanelProbe(const PanelProbe&) = delete;
    PanelProbe& operator=(const PanelProbe&) = delete;
    bool ok() const { return x_ != nullptr; }

    int height(pid_t pid) { return search(DefaultRootWindow(x_), pid, 0); }

private:
    int search(Window window, pid_t pid, int depth) {
        if (depth > 0 && ownedBy(window, pid)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(x_, window, &a) && a.map_state == IsViewable && a.width == 700) return shown(window, a.height);
        }
        if (depth > 2) return 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, window, &root, &parent, &children, &count)) return 0;
        int found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) found = search(children[i], pid, depth + 1);
        if (children) XFree(children);
        return found;
    }
    int shown(Window window, int height) {
        Bool shaped = False, clipShaped = False;
        int x = 0, y = 0, cx = 0, cy = 0;
        unsigned w = 0, h = 0, cw = 0, ch = 0;
        if (!XShapeQueryExtents(x_, window, &shaped, &x, &y, &w, &h, &clipShaped, &cx, &cy, &cw, &ch) || !shaped)
            return height;
        return static_cast<int>(h);
    }
    bool ownedBy(Window window, pid_t pid) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool owned = XGetWindowProperty(x_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                              &after, &data) == Success &&
                           data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data) XFree(data);
        return owned;
    }

    Display* x_;
    Atom pidAtom_ = 0;
};

// As any other program sends it; the reply-less signal is out once the tool ends.
inline void sendSearch(const char* text) {
    const std::string argument = std::string("string:") + text;
    const char* argv[] = {"dbus-send", "--session", "--type=signal", "/com/cratel", "com.cratel.search",
                          argument.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "dbus-send", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
        ::waitpid(pid, nullptr, 0);
}

}  // namespace cratel::bench
