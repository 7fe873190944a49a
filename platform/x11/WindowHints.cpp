/*
 * Reads and writes window manager properties with XCB requests on Qt's own connection. Each
 * exported function but the last takes that connection first and returns early when there is none;
 * the last tests the platform itself. Names are turned into atoms on every call and nothing is
 * cached, so each lookup waits for a reply from the server.
 */
#include "platform/x11/WindowHints.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace cratel::x11 {

namespace {

// A null connection stands for "not on X11", and callers test it before any request.
struct QtConnection {
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};

// Qt's own connection: the window was created on it, so requests made here follow that.
QtConnection qtConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The xcb connection carries the requests, but the Xlib display is needed too, for the default
    // screen number.
    if (!x11 || !x11->connection() || !x11->display()) return {};
    return {x11->connection(), DefaultScreen(x11->display())};
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    // The 0 asks the server to create the atom if it does not exist yet. A failed request shows
    // only as a null reply.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    // XCB allocates replies with malloc, so whoever takes one must free it.
    std::free(reply);
    return a;
}

std::vector<xcb_atom_t> atomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (!reply) return atoms;
    // A missing property still gets a reply, but with no type, so it ends as an empty list just
    // like a failed request.
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes make 3 atoms.
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

}  // namespace

void floatOnAllDesktops(uint64_t window) {
    const QtConnection qt = qtConnection();
    if (!qt.connection || window == 0) return;
    xcb_connection_t* c = qt.connection;
    const auto w = static_cast<xcb_window_t>(window);
    const uint32_t allDesktops = 0xFFFFFFFF;
    // All bits set is the EWMH value for "every desktop". Writing the property directly counts
    // before mapping; a mapped window would have to ask the manager by client message.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Qt merges its own states into what it finds here when it maps the window.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    // The write below replaces the whole property, so the states already there are read first and
    // carried over.
    std::vector<xcb_atom_t> states = atomList(c, w, state);
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t a = atom(c, name);
        // Skipping states already present keeps the list from growing when this runs before every
        // showing.
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
                        states.data());
    // XCB only buffers requests; the flush sends them.
    xcb_flush(c);
}

bool stillManaged(uint64_t window) {
    const QtConnection qt = qtConnection();
    if (!qt.connection || window == 0) return false;
    xcb_connection_t* c = qt.connection;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    // The property's type is WM_STATE too. Its first item is the state, the second the icon
    // window.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), wmState, wmState, 0, 2), nullptr);
    bool managed = false;
    // A window without the property gives a length of 0 and counts as let go, as does state 0,
    // withdrawn.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        const uint32_t state = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        managed = state == 1 || state == 3;  // NormalState, IconicState
    }
    std::free(reply);
    return managed;
}

bool compositorRunning() {
    const QtConnection qt = qtConnection();
    if (!qt.connection) return false;
    // Each screen has its own selection: screen 0 gives _NET_WM_CM_S0.
    const xcb_atom_t selection = atom(qt.connection, "_NET_WM_CM_S" + std::to_string(qt.screen));
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(qt.connection, xcb_get_selection_owner(qt.connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// The platform is tested first because compositorRunning() reports false off X11, where the answer
// here must be true.
bool blendsTranslucentWindows() {
    return QGuiApplication::platformName() != QLatin1String("xcb") || compositorRunning();
}

}  // namespace cratel::x11
