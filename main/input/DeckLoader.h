#pragma once
// Puts a track on the left or right deck of a running Serato DJ, Traktor, rekordbox or Mixxx. It finds
// the program's frontmost window on screen, checks that synthetic input works and that a drop
// point is known for the deck, and drops the file on that point: a short series of synthetic
// mouse events starts a real file drag from a tiny window of ours under the point and releases
// it on the deck. Main thread only.
//
// The search panel's Shift-Left/Right:
//     const DeckLoader::Check c = loader.check(DeckLoader::Side::right);
//     ready            -> loader.load(path, *c.target, c.point, done), and when
//                         done tells of a load given up, its footer message
//     needsCalibration -> calibration.start()
//     needsPermission  -> the footer message naming what missingInput() says
//     noDJApp          -> the footer message
// The settings window: hasPermission(), missingInput(), forgetPositions(). On X11 the
// "permission" is synthetic input itself: XTest on the X server (Xwayland's reaches its own X
// programs, the DJ programs under Wine among them). There is nothing to ask for and no
// settings pane to open: a failure can only say what this session lacks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/input/DeckPoints.h"
#include "main/input/DragSource.h"
#include "platform/dispatch/Queue.h"
#include "platform/x11/SyntheticMouse.h"
#include "platform/x11/WindowList.h"

namespace cratel {

class DeckLoader {
public:
    enum class Side { left = 0, right = 1 };

    struct DJApp {
        std::string key;   // of its stored points
        std::string name;  // shown to the user
        bool (*matches)(std::string_view ownerName);
    };

    // The DJ program's window found on screen.
    struct Target {
        DJApp app;
        int32_t pid = 0;     // 0 when the window does not tell
        x11::Rect window;    // screen pixels, top-left origin, with the frame
        uint64_t windowId = 0;
    };

    struct Check {
        enum class Kind { ready, needsCalibration, needsPermission, noDJApp };
        Kind kind = Kind::noDJApp;
        std::optional<Target> target;  // with ready and needsCalibration
        x11::Point point;              // with ready: the drop point in screen pixels
    };

    struct Services {
        x11::WindowList& windows;
        x11::SyntheticMouse& mouse;
        DragSource& source;
        Defaults& store;  // where "deckPoints" lives
        std::function<std::unique_ptr<Defaults>()> seratoSettings;
        dispatch::Queue& queue;  // the timed steps of a load
    };

    explicit DeckLoader(Services services);
    ~DeckLoader();
    DeckLoader(const DeckLoader&) = delete;
    DeckLoader& operator=(const DeckLoader&) = delete;

    // Serato, Traktor, rekordbox, Mixxx: tried in this order against each of a window's owner names.
    static const std::vector<DJApp>& apps();
    static std::optional<DJApp> appFor(const std::vector<std::string>& ownerNames);
    // The frontmost qualifying DJ window of a front-to-back list: a normal window of one of the
    // programs, wider than 400 and taller than 300 pixels, containing the point when one is given.
    static std::optional<Target> chooseWindow(const std::vector<x11::WindowInfo>& frontToBack,
                                              std::optional<x11::Point> containing);

    bool hasPermission() const;
    // Why there is no permission: no X server or no XTest.
    x11::Missing missingInput() const;

    std::optional<Target> findDJWindow(std::optional<x11::Point> containing = std::nullopt);
    Check check(Side side);
    std::optional<std::array<x11::Point, 2>> deckFractions(const DJApp& app) const;
    DeckPoints& points() { return points_; }
    // Stores the clicked points (screen pixels) as fractions of the program's window.
    void save(const std::vector<x11::Point>& points, const DJApp& app, x11::Rect window);
    void forgetPositions();

    // How a load ended.
    enum class Outcome {
        finished,      // the drag ran (whether the program took the file is its own answer)
        pointerHeld,   // another program held the pointer: nothing was pressed
        pointerMoved,  // someone else moved the pointer: the drag was cancelled, nothing dropped
    };
    // The footer message for a load given up; empty for a finished one.
    static std::string message(Outcome outcome);

    // Drops the file on the point; `done` runs once on the main queue when it is over (at the
    // latest 1.2 s later). A load while one runs is ignored and its `done` never runs.
    // Timeline: moved at 0.03 s, pressed 0.06 s, dragged 0.10/0.14/0.18 s, released 0.24 s,
    // all on the point; the release waits, up to the 1.2 s finish, for a DJ program slow to
    // take the drag. Nothing is pressed unless our window holds the pointer, and a pointer
    // found away from the point after the press ends the load with no drop.
    void load(const std::string& path, const Target& target, x11::Point point,
              std::function<void(Outcome)> done = {});
    bool busy() const { return run_ != nullptr; }

private:
    struct Run;
    struct Step;
    void perform(const std::shared_ptr<Run>& run, const Step& step);
    void press(const std::shared_ptr<Run>& run);
    bool pointerLeft(const Run& run) const;
    void release(Run& run);
    void dragStarted(const std::weak_ptr<Run>& run);
    void dragAccepted(const std::weak_ptr<Run>& run);
    void finishSoon(const std::weak_ptr<Run>& run, double seconds);
    void finish(const std::weak_ptr<Run>& run, Outcome outcome = Outcome::finished);

    Services services_;
    DeckPoints points_;
    std::shared_ptr<Run> run_;  // the load in progress; timed steps hold it weakly
};

}  // namespace cratel
