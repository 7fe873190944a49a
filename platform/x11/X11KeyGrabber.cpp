/*
 * Grabs one key at a time on the root window and turns its X events into single onPressed calls. A
 * grab first drops the previous one, then records the keycode and masks that both ungrab() and the
 * event filter rely on. A keycode_ of 0 means idle: events are ignored and ungrab() returns at
 * once.
 */
#include "platform/x11/X11KeyGrabber.h"

#include <cstdlib>

#include "platform/x11/Keymap.h"
#include "platform/x11/XConnection.h"

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace cratel::x11 {

X11KeyGrabber::X11KeyGrabber(XConnection& connection) : connection_(connection) {
    if (!connection_.ok()) return;
    // With detectable auto-repeat a held key repeats as presses without releases in between,
    // so one physical press is one press followed by its release.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(connection_.display(), True, &supported);
    events_ = connection_.listen([this](XEvent* e) { onEvent(e); });
}

// Releasing uses the connection, so that must outlive the grabber.
X11KeyGrabber::~X11KeyGrabber() { ungrab(); }

KeyGrabber::Result X11KeyGrabber::grab(uint32_t keyCode, uint32_t modifiers) {
    ungrab();
    missing_ = connection_.sessionMissing();
    if (missing_ != Missing::nothing) return Result::unsupported;
    const Keymap keymap = Keymap::read(connection_.display());
    const auto keycode = keymap.keycode(keyCode);
    if (!keycode) {
        missing_ = Missing::key;
        return Result::unsupported;
    }

    const unsigned mods = keymap.xModifiers(modifiers);
    // With Num Lock on 0x10 the four masks are 0, 0x2, 0x10 and 0x12. X matches modifiers exactly,
    // so a single grab would miss the key while a lock is on.
    const unsigned locks[4] = {0, LockMask, keymap.numLockMask, LockMask | keymap.numLockMask};
    xcb_connection_t* c = connection_.xcb();
    const auto root = static_cast<xcb_window_t>(connection_.root());
    xcb_void_cookie_t cookies[4];
    // All four requests go out before any result is awaited.
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, root, static_cast<uint16_t>(mods | locks[i]), *keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    // Every cookie is checked even after a refusal, so that no error is left to surface later as
    // an event.
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Waiting for the checks can move events from the socket into the queue, where the socket no
    // longer announces them.
    connection_.drainSoon();
    // These fields are set even when a variant was refused, because ungrab() below releases by
    // them.
    keycode_ = *keycode;
    modifiers_ = mods;
    for (int i = 0; i < 4; ++i) lockMasks_[i] = locks[i];
    // The lock bits are left out, so onEvent() ignores them: Control with Caps Lock arrives as 0x6
    // and is compared as 0x4.
    relevantMask_ = ShiftMask | ControlMask | keymap.optionMask | keymap.commandMask;
    down_ = false;
    if (refused) {
        // The variants that were granted would hold the key half-registered.
        ungrab();
        return Result::taken;
    }
    return Result::grabbed;
}

// Reads the keymap afresh, so the answer follows the current layout and needs no grab.
std::optional<std::string> X11KeyGrabber::keySymbol(uint32_t keyCode) const {
    if (!connection_.ok()) return std::nullopt;
    const Keymap keymap = Keymap::read(connection_.display());
    const auto keycode = keymap.keycode(keyCode);
    if (!keycode || keymap.symbols[*keycode].empty()) return std::nullopt;
    return keymap.symbols[*keycode];
}

void X11KeyGrabber::ungrab() {
    if (keycode_ == 0) return;
    xcb_connection_t* c = connection_.xcb();
    const auto root = static_cast<xcb_window_t>(connection_.root());
    // The same four lock combinations as in grab(); one left out would stay grabbed.
    for (unsigned locks : lockMasks_)
        xcb_ungrab_key(c, keycode_, root, static_cast<uint16_t>(modifiers_ | locks));
    xcb_flush(c);
    keycode_ = 0;
    down_ = false;
}

void X11KeyGrabber::onEvent(XEvent* event) {
    if (keycode_ == 0 || (event->type != KeyPress && event->type != KeyRelease)) return;
    if (event->xkey.keycode != keycode_) return;
    if (event->type == KeyRelease) {
        // A release counts whatever the modifiers, since they may have been let go before the key.
        down_ = false;
        return;
    }
    // While down_ is set, further presses are auto-repeat and are dropped.
    if (down_ || (event->xkey.state & relevantMask_) != modifiers_) return;
    down_ = true;
    if (onPressed) onPressed();
}

}  // namespace cratel::x11
