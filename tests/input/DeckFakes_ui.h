#pragma once
// A deck loader on fakes for logic tests: a window list, a mouse and a drag source the test
// drives, a settings store in a temporary folder, Serato's settings in a file the test writes,
// and a manual main queue whose clock the test moves.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include "main/input/DeckLoader.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"
#include "support/x11/FakePointer.h"
#include "support/x11/FakeWindowList.h"

namespace cratel::testing {

class FakeDragSource final : public DragSource {
public:
    bool shown = false;
    std::string path;
    x11::Point at;
    uint64_t id = 9001;
    bool heldElsewhere = false;  // another program holds the pointer
    int cancelled = 0;

    void showAt(const std::string& p, x11::Point a, Events e) override {
        shown = true;
        path = p;
        at = a;
        events_ = std::move(e);
    }
    void remove() override { shown = false; }
    uint64_t windowId() override { return id; }
    bool pointerFree() override { return shown && !heldElsewhere; }
    void cancelDrag() override { ++cancelled; }

    // What the window and the drag tell: the press began the drag, the program under the
    // pointer takes the file, the drag is over.
    void beginDrag() { call(events_.started); }
    void accept() { call(events_.accepted); }
    void endDrag() { call(events_.ended); }

private:
    static void call(const std::function<void()>& f) {
        if (f) f();
    }
    Events events_;
};

inline x11::WindowInfo window(uint64_t id, std::vector<std::string> owners, x11::Rect frame, bool normal = true) {
    x11::WindowInfo w;
    w.id = id;
    w.pid = static_cast<int32_t>(id) + 1000;
    w.ownerNames = std::move(owners);
    w.frame = frame;
    w.normal = normal;
    return w;
}

struct DeckRig {
    TempDir dir;
    Defaults store{dir.file("defaults.json")};
    // Serato's "display_online_view_mode"; none: the setting is absent.
    std::optional<nlohmann::json> seratoMode;
    x11::FakeWindowList windows;
    x11::FakeSyntheticMouse mouse;
    FakeDragSource source;
    dispatch::ManualClock clock;
    dispatch::ManualQueue queue{"main", clock};
    const dispatch::TimePoint start = clock.now();
    std::unique_ptr<DeckLoader> loader = std::make_unique<DeckLoader>(DeckLoader::Services{
        windows, mouse, source, store, [this] { return seratoSettings(); }, queue});

    std::unique_ptr<Defaults> seratoSettings() {
        nlohmann::json settings = nlohmann::json::object();
        if (seratoMode) settings["display_online_view_mode"] = *seratoMode;
        return std::make_unique<Defaults>(dir.write("serato.json", settings.dump()), true);
    }
    // Moves the clock to `seconds` after the rig was made and runs what is due.
    void at(double seconds) {
        clock.advance(start + dispatch::seconds(seconds) - clock.now());
        queue.runUntilIdle();
    }
};

}  // namespace cratel::testing
