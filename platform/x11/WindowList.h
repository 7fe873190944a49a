#pragma once
// The windows of other programs as the user sees them: the on-screen list in stacking order,
// front to back, and bringing one of them to the front. Interface of the X11 list and of the
// fake that logic tests fill by hand.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/ScreenGeometry.h"

namespace cratel::x11 {

struct WindowInfo {
    uint64_t id = 0;  // the program's own (client) window
    int32_t pid = 0;  // 0 when the window does not tell
    // The names the owning program goes by, most telling first: WM_CLASS class, then its
    // instance, then the base name of the process's argv[0] (a Wine program's argv[0] is a
    // Windows path, split at backslashes too). Empty names and repeats are left out.
    std::vector<std::string> ownerNames;
    Rect frame;           // with the window manager's decorations
    bool normal = true;   // an ordinary application window: no dock, menu, dialog or tool type
};

class WindowList {
public:
    virtual ~WindowList() = default;

    // Mapped (viewable) windows that are not minimised, frontmost first. Empty without an X
    // server.
    virtual std::vector<WindowInfo> onScreenFrontToBack() = 0;
    // The top-level window (a frame, or an override-redirect window) that shows at the point;
    // none over the bare desktop.
    virtual std::optional<uint64_t> topLevelAt(Point at) = 0;
    // Asks the window manager to activate the window, as a pager would; without a window
    // manager the window is raised.
    virtual void activate(uint64_t window) = 0;
};

}  // namespace cratel::x11
