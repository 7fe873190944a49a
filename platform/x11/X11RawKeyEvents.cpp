/*
 * Sorts raw key events into ordinary presses and modifier changes, using a keymap read once at
 * start. Modifier flags are rebuilt from the set of held keys at each change and reported only
 * when they differ.
 */
#include "platform/x11/X11RawKeyEvents.h"

#include "platform/x11/XConnection.h"

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

X11RawKeyEvents::X11RawKeyEvents(XConnection& connection)
    : connection_(connection), raw_(connection, {XI_RawKeyPress, XI_RawKeyRelease}, [this](int type, int keycode) {
          // X keycodes lie between 8 and 255, so the narrowing to a byte loses nothing.
          if (keycode >= 8 && keycode <= 255) onKey(static_cast<uint8_t>(keycode), type == XI_RawKeyPress);
      }) {}

X11RawKeyEvents::~X11RawKeyEvents() { stop(); }

bool X11RawKeyEvents::start() {
    if (raw_.running()) return true;
    if (!connection_.ok()) return false;
    keymap_ = Keymap::read(connection_.display());
    held_.clear();
    flags_ = 0;
    return raw_.start();
}

void X11RawKeyEvents::stop() {
    raw_.stop();
    held_.clear();
    flags_ = 0;
}

void X11RawKeyEvents::onKey(uint8_t keycode, bool down) {
    const uint64_t role = keymap_.roles[keycode];
    // Role 0 marks a key that is no modifier; its release is ignored.
    if (role == 0) {
        if (down && onKeyPress) onKeyPress();
        return;
    }
    if (down) held_.insert(keycode);
    else held_.erase(keycode);
    uint64_t flags = 0;
    // With two keys of the same role held, releasing one leaves the flag set and nothing is
    // reported.
    for (uint8_t kc : held_) flags |= keymap_.roles[kc];
    if (flags == flags_) return;
    flags_ = flags;
    if (onModifiersChanged) onModifiersChanged(flags);
}

}  // namespace cratel::x11
