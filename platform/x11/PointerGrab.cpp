/*
 * Finds out whether the pointer can be grabbed by grabbing it and releasing it straight away. No
 * connection, no reply or any status but success, such as that for a window not viewable, counts
 * as not free.
 */
#include "platform/x11/PointerGrab.h"

#include <QGuiApplication>
#include <cstdlib>

#include <xcb/xcb.h>

namespace cratel::x11 {

bool pointerFreeFor(uint64_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, static_cast<xcb_window_t>(window), events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (free) {
        // The release waits in xcb's output buffer until it is flushed; without that the grab
        // could go on holding the pointer.
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    return free;
}

}  // namespace cratel::x11
