#pragma once
// The session's real button presses over a connection of their own, for tests on a desktop.
#include "platform/x11/X11ButtonPresses.h"
#include "platform/x11/XConnection.h"

namespace cratel::testing {

struct SessionPresses {
    x11::XConnection connection;
    x11::X11ButtonPresses presses{connection};
};

}  // namespace cratel::testing
