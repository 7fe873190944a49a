#pragma once
// A window list for logic tests: the test sets the windows, what shows at each point, and
// reads which windows were activated.
#include <functional>
#include <utility>

#include "platform/x11/WindowList.h"

namespace cratel::x11 {

class FakeWindowList final : public WindowList {
public:
    std::vector<WindowInfo> windows;                   // frontmost first
    std::function<std::optional<uint64_t>(Point)> at;  // unset: the first window containing it
    std::vector<uint64_t> activated;

    std::vector<WindowInfo> onScreenFrontToBack() override { return windows; }
    std::optional<uint64_t> topLevelAt(Point p) override {
        if (at) return at(p);
        for (const auto& w : windows)
            if (w.frame.contains(p)) return w.id;
        return std::nullopt;
    }
    void activate(uint64_t window) override { activated.push_back(window); }
};

}  // namespace cratel::x11
