#pragma once
// The on-screen window list of an X11 desktop. With a window manager it follows the EWMH
// stacking list; without one (or when the one that set the root's properties has exited, which
// leaves them behind) it falls back to the root's children, which are then the programs' own
// windows.
#include <memory>

#include "platform/x11/WindowList.h"
#include "platform/x11/XConnection.h"

namespace cratel::x11 {

class X11WindowList final : public WindowList {
public:
    X11WindowList();
    ~X11WindowList() override;

    std::vector<WindowInfo> onScreenFrontToBack() override;
    std::optional<uint64_t> topLevelAt(Point at) override;
    void activate(uint64_t window) override;

    // The base name of a command line's first word, split at '/' and at '\' (Wine programs show
    // their Windows path there). Exposed for tests.
    static std::string programName(const std::string& cmdline);

private:
    struct Atoms;
    bool windowManagerAlive();
    std::vector<unsigned long> clientsBottomToTop();
    std::optional<WindowInfo> describe(unsigned long window, bool managed);

    XConnection connection_;
    std::unique_ptr<Atoms> atoms_;
};

}  // namespace cratel::x11
