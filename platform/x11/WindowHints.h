#pragma once
// What a floating panel asks of the window manager beyond Qt's window flags, and whether a
// compositing manager can blend a translucent window with what lies below it. X11 only:
// elsewhere these do nothing and report no compositor.
#include <cstdint>

namespace cratel::x11 {

// Before the window is mapped: shown on every desktop, left out of the taskbar and the pager.
// The window manager drops these states when a window is withdrawn, so call it before every
// showing.
void floatOnAllDesktops(uint64_t window);

// The window manager still holds the window as a normal or iconic one (ICCCM WM_STATE). After
// a window is hidden this stays true until the manager has let it go; mapping it again before
// then races the manager's clean-up, which wipes the hints above and the activation request.
bool stillManaged(uint64_t window);

// A compositing manager owns _NET_WM_CM_S<screen> on the default screen.
bool compositorRunning();

// Whether translucent window pixels blend with what lies below: on X11 only while a compositor
// runs (else they show black); off X11 (Wayland, the tests' offscreen platform) always.
bool blendsTranslucentWindows();

}  // namespace cratel::x11
