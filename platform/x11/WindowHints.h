#pragma once
// Window-manager hints Qt does not offer, on Qt's own X11 connection. Off X11 (Wayland, the
// offscreen platform of the tests) the hints do nothing.
class QWidget;

namespace cratel::x11 {

// Whether translucent window pixels blend with what lies below: on X11 only while a compositing
// manager owns the screen's _NET_WM_CM_S selection (else they show black); elsewhere always.
bool blendsTranslucentWindows();

// Asks the window manager to show `window` on every virtual desktop and to leave it out of
// the taskbar and the pager. Call before each show(): a window manager drops these states when
// a window is hidden.
void showOnAllDesktopsOnly(QWidget& window);

}  // namespace cratel::x11
