#include "platform/x11/WindowHints.h"

// Qt before Xlib: Xlib's macros (None, Bool, Status) break Qt's headers.
#include <QGuiApplication>
#include <QWidget>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace cratel::x11 {

namespace {

Display* qtDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

bool blendsTranslucentWindows() {
    Display* dpy = qtDisplay();
    if (!dpy) return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, name.c_str(), False)) != None;
}

void showOnAllDesktopsOnly(QWidget& window) {
    Display* dpy = qtDisplay();
    if (!dpy) return;
    const Window w = window.winId();
    // Qt merges its own states into this list when it maps the window.
    Atom states[] = {XInternAtom(dpy, "_NET_WM_STATE_STICKY", False),
                     XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False),
                     XInternAtom(dpy, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 3);
    long allDesktops = 0xFFFFFFFF;
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&allDesktops), 1);
    XFlush(dpy);
}

}  // namespace cratel::x11
