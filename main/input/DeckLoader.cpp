#include "main/input/DeckLoader.h"

#include <cmath>

#include "main/core/L.h"

namespace cratel {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != lowerPrefix[i]) return false;
    }
    return true;
}

// Serato's edition words follow its name ("Serato DJ Pro", under Wine "Serato DJ Pro.exe").
bool isSerato(std::string_view owner) { return startsWith(owner, "Serato DJ"); }
bool isTraktor(std::string_view owner) { return startsWithIgnoringCase(owner, "traktor"); }
bool isRekordbox(std::string_view owner) { return startsWithIgnoringCase(owner, "rekordbox"); }
// Mixxx runs natively: its window's class is "Mixxx", its instance and program "mixxx".
bool isMixxx(std::string_view owner) { return startsWithIgnoringCase(owner, "mixxx"); }

constexpr double kFallbackFinish = 1.2;
constexpr double kAfterDrag = 0.03;
// The pointer is put on whole pixels: farther than this from the point, someone moved it.
constexpr double kPointerSlack = 1.0;

}  // namespace

// One load. Only the loader owns it and every callback holds it weakly, so a live run means a
// live loader.
struct DeckLoader::Run {
    x11::Point point;
    x11::Point cursorBefore;
    std::function<void(Outcome)> done;
    std::vector<dispatch::WorkItem> pending;
    bool pressed = false;
    bool started = false;   // the press began the drag
    bool accepted = false;  // the program under the point takes the file
    bool releaseDue = false;
    bool released = false;
    bool finished = false;
};

// The synthesized drag: a press on our source window under the point, dragged events and the
// release on the point once the source has left the screen. Every event stays on the point: the
// drag tells the target where it is as it begins, then tells it a new position only once the
// target has answered the last one, and tells it none with the drop; with a program slow to
// answer, a wiggle aside would be where it gets the file.
struct DeckLoader::Step {
    enum class Act { move, press, drag, release };
    double at;  // seconds after the load began
    Act act;
};

const std::vector<DeckLoader::DJApp>& DeckLoader::apps() {
    static const std::vector<DJApp> table = {
        {"serato", "Serato", isSerato},
        {"traktor", "Traktor", isTraktor},
        {"rekordbox", "rekordbox", isRekordbox},
        {"mixxx", "Mixxx", isMixxx},
    };
    return table;
}

std::optional<DeckLoader::DJApp> DeckLoader::appFor(const std::vector<std::string>& ownerNames) {
    for (const std::string& owner : ownerNames)
        for (const DJApp& app : apps())
            if (app.matches(owner)) return app;
    return std::nullopt;
}

std::optional<DeckLoader::Target> DeckLoader::chooseWindow(const std::vector<x11::WindowInfo>& frontToBack,
                                                           std::optional<x11::Point> containing) {
    for (const x11::WindowInfo& w : frontToBack) {
        if (!w.normal) continue;
        const std::optional<DJApp> app = appFor(w.ownerNames);
        if (!app) continue;
        if (!(w.frame.width > 400 && w.frame.height > 300)) continue;
        if (containing && !w.frame.contains(*containing)) continue;
        return Target{*app, w.pid, w.frame, w.id};
    }
    return std::nullopt;
}

DeckLoader::DeckLoader(Services services)
    : services_(std::move(services)), points_(services_.store, services_.seratoSettings) {}

DeckLoader::~DeckLoader() = default;

bool DeckLoader::hasPermission() const { return services_.mouse.available(); }
x11::Missing DeckLoader::missingInput() const { return services_.mouse.missing(); }

std::optional<DeckLoader::Target> DeckLoader::findDJWindow(std::optional<x11::Point> containing) {
    return chooseWindow(services_.windows.onScreenFrontToBack(), containing);
}

DeckLoader::Check DeckLoader::check(Side side) {
    const std::optional<Target> target = findDJWindow();
    if (!target) return {Check::Kind::noDJApp, std::nullopt, {}};
    if (!hasPermission()) return {Check::Kind::needsPermission, std::nullopt, {}};
    const auto fractions = deckFractions(target->app);
    if (!fractions) return {Check::Kind::needsCalibration, target, {}};
    const x11::Point f = (*fractions)[static_cast<size_t>(side)];
    const x11::Rect& w = target->window;
    return {Check::Kind::ready, target, {w.x + w.width * f.x, w.y + w.height * f.y}};
}

std::optional<std::array<x11::Point, 2>> DeckLoader::deckFractions(const DJApp& app) const {
    return points_.fractions(app.key);
}

void DeckLoader::save(const std::vector<x11::Point>& points, const DJApp& app, x11::Rect window) {
    points_.save(app.key, points, window);
}

void DeckLoader::forgetPositions() { points_.forget(); }

std::string DeckLoader::message(Outcome outcome) {
    switch (outcome) {
        case Outcome::finished: return {};
        case Outcome::pointerHeld: return L("Another program holds the mouse, so nothing was loaded");
        case Outcome::pointerMoved: return L("The mouse moved during the load, so nothing was loaded");
    }
    return {};
}

void DeckLoader::load(const std::string& path, const Target& target, x11::Point point,
                      std::function<void(Outcome)> done) {
    if (run_) return;
    auto run = std::make_shared<Run>();
    run->point = point;
    run->cursorBefore = services_.mouse.cursor().value_or(point);
    run->done = std::move(done);
    run_ = run;
    services_.windows.activate(target.windowId);

    const std::weak_ptr<Run> weak = run;
    services_.source.showAt(path, point,
                            {.started = [this, weak] { dragStarted(weak); },
                             .accepted = [this, weak] { dragAccepted(weak); },
                             .ended = [this, weak] {
                                 if (weak.lock()) finishSoon(weak, kAfterDrag);
                             }});

    using Act = Step::Act;
    static constexpr Step steps[] = {
        {0.03, Act::move}, {0.06, Act::press}, {0.10, Act::drag},
        {0.14, Act::drag}, {0.18, Act::drag},  {0.24, Act::release},
    };
    for (const Step& s : steps)
        run->pending.push_back(services_.queue.asyncAfter(dispatch::seconds(s.at), [this, weak, s] {
            if (auto r = weak.lock()) perform(r, s);
        }));
    finishSoon(weak, kFallbackFinish);
}

void DeckLoader::perform(const std::shared_ptr<Run>& run, const Step& step) {
    using Act = Step::Act;
    // Once the pointer is on the point, only someone else moves it away: the drop would land
    // where they put it, on the other deck perhaps.
    if (step.act != Act::move && pointerLeft(*run)) return finish(run, Outcome::pointerMoved);
    switch (step.act) {
    case Act::move:
    case Act::drag:
        services_.mouse.move(run->point);  // every step stays on it
        break;
    case Act::press:
        press(run);
        break;
    case Act::release:
        // A release before the program has answered cancels the drag: a busy program gets
        // until the fallback finish to take the file. Without a drag there is nothing to end.
        run->releaseDue = true;
        if (run->started && run->accepted) release(*run);
        break;
    }
}

// Only ever a press on our own window: one that reached the deck itself could start or stop
// its playback. The window must show at the point, and no program may hold the pointer (a
// grab, as a program may take once brought forward, gets a press wherever it is).
void DeckLoader::press(const std::shared_ptr<Run>& run) {
    DragSource& source = services_.source;
    if (services_.windows.topLevelAt(run->point) != source.windowId()) return finish(run);
    if (!source.pointerFree()) return finish(run, Outcome::pointerHeld);
    services_.mouse.move(run->point);
    services_.mouse.press();
    run->pressed = true;
}

bool DeckLoader::pointerLeft(const Run& run) const {
    const std::optional<x11::Point> at = services_.mouse.cursor();
    return at && (std::abs(at->x - run.point.x) > kPointerSlack || std::abs(at->y - run.point.y) > kPointerSlack);
}

void DeckLoader::release(Run& run) {
    if (run.released) return;
    services_.mouse.move(run.point);
    services_.mouse.release();
    run.released = true;
}

void DeckLoader::dragStarted(const std::weak_ptr<Run>& weak) {
    if (auto run = weak.lock()) {
        run->started = true;
        services_.source.remove();
    }
}

void DeckLoader::dragAccepted(const std::weak_ptr<Run>& weak) {
    const std::shared_ptr<Run> run = weak.lock();
    if (!run || run->finished) return;
    run->accepted = true;
    if (!run->releaseDue) return;
    if (pointerLeft(*run)) return finish(run, Outcome::pointerMoved);
    release(*run);
}

void DeckLoader::finishSoon(const std::weak_ptr<Run>& run, double seconds) {
    if (auto r = run.lock())
        r->pending.push_back(services_.queue.asyncAfter(dispatch::seconds(seconds), [this, run] {
            if (run.lock()) finish(run);
        }));
}

void DeckLoader::finish(const std::weak_ptr<Run>& weak, Outcome outcome) {
    const std::shared_ptr<Run> run = weak.lock();
    if (!run || run->finished) return;
    run->finished = true;
    for (const dispatch::WorkItem& item : run->pending) item.cancel();
    x11::SyntheticMouse& mouse = services_.mouse;
    DragSource& source = services_.source;
    // A drag given up ends with no drop before the button comes up, or the release would drop.
    if (outcome == Outcome::pointerMoved && run->started) source.cancelDrag();
    // No button stays held down. A press that began no drag went to our window, which the
    // press itself gave the pointer until the release: the release goes there too.
    if (run->pressed && !run->released) mouse.release();
    source.remove();
    if (outcome != Outcome::pointerMoved) {
        mouse.warp(run->cursorBefore);
        mouse.move(run->cursorBefore);
    }
    run_.reset();
    if (run->done) run->done(outcome);
}

}  // namespace cratel
