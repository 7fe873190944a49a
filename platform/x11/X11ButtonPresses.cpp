#include "platform/x11/X11ButtonPresses.h"

// X11 last: its macros (Bool, Status, KeyPress) break Qt's headers.
#include <X11/extensions/XInput2.h>

namespace cratel::x11 {

namespace {
bool isWheel(int button) { return button >= 4 && button <= 7; }
}  // namespace

X11ButtonPresses::X11ButtonPresses(XConnection& connection)
    : raw_(connection, {XI_RawButtonPress}, [this](int, int button) {
          if (button > 0 && !isWheel(button) && onPress) onPress(button);
      }) {}

}  // namespace cratel::x11
