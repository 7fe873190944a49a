// The deck loader without an X server: which window it picks, what its check says, where the
// drop points come from, and the timed drag with its once-only finish.
#include <gtest/gtest.h>

#include "input/DeckFakes_ui.h"

namespace cratel {
namespace {

using testing::DeckRig;
using testing::window;
using Kind = DeckLoader::Check::Kind;
using Act = x11::FakeSyntheticMouse::Act;
using Step = x11::FakeSyntheticMouse::Step;
using nlohmann::json;

// Left edge 100, top 50, right edge 1100, bottom 650. The expected points and fractions below are
// worked out from these numbers, so changing the rectangle means recalculating them.
const x11::Rect kBig{100, 50, 1000, 600};

TEST(DeckLoaderApps, OwnerNamesPickTheProgram) {
    struct Case {
        std::vector<std::string> names;
        std::string key;  // empty: no DJ program
    } cases[] = {
        {{"Serato DJ Pro"}, "serato"},
        {{"Serato DJ Lite.exe"}, "serato"},
        {{"serato dj pro"}, ""},  // Serato's name is matched case and all
        {{"Serato Studio"}, ""},
        {{"TRAKTOR PRO 3"}, "traktor"},
        {{"Traktor.exe"}, "traktor"},
        {{"rekordbox.exe"}, "rekordbox"},
        {{"Rekordbox"}, "rekordbox"},
        {{"Firefox", "Navigator", "firefox-esr"}, ""},
        // Mixxx's own window, as Debian's 2.3.3 names it: class, instance, program.
        {{"Mixxx", "mixxx", "mixxx"}, "mixxx"},
        // Wine gives every program the class "Wine"; the program shows in a later name.
        {{"Wine", "serato dj pro.exe", "Serato DJ Pro.exe"}, "serato"},
        {{}, ""},
    };
    // A missing program is folded into the empty key, so one comparison covers both outcomes. The
    // failure label guards the row with no names, where front() would be undefined.
    for (const auto& c : cases) {
        const auto app = DeckLoader::appFor(c.names);
        EXPECT_EQ(app ? app->key : "", c.key) << (c.names.empty() ? "(none)" : c.names.front());
    }
}

// Rows run front to back and the first window that passes every test wins: a known program, a
// normal window, wider than 400, higher than 300 and, if a point is given, holding it. Left edges
// count as inside and right edges as outside: 100 + 1000 = 1100 is already out.
TEST(DeckLoaderWindows, TheFrontmostQualifyingWindowIsChosen) {
    struct Case {
        const char* what;
        std::vector<x11::WindowInfo> frontToBack;
        std::optional<x11::Point> containing;
        uint64_t chosen;  // 0: none
    } cases[] = {
        {"no windows", {}, {}, 0},
        {"400 wide is too narrow", {window(1, {"Traktor"}, {0, 0, 400, 800})}, {}, 0},
        {"300 high is too low", {window(1, {"Traktor"}, {0, 0, 800, 300})}, {}, 0},
        {"401 × 301 is enough", {window(1, {"Traktor"}, {0, 0, 401, 301})}, {}, 1},
        {"the frontmost of two", {window(1, {"rekordbox"}, kBig), window(2, {"Traktor"}, kBig)}, {}, 1},
        {"other programs in front are passed over", {window(1, {"Firefox"}, kBig), window(2, {"Traktor"}, kBig)}, {}, 2},
        {"a dialog is not a deck window",
         {window(1, {"Traktor"}, kBig, false), window(2, {"rekordbox"}, kBig)}, {}, 2},
        {"a small DJ window in front is passed over",
         {window(1, {"Traktor"}, {0, 0, 300, 200}), window(2, {"rekordbox"}, kBig)}, {}, 2},
        {"the window holding the point",
         {window(1, {"Traktor"}, {0, 0, 500, 400}), window(2, {"rekordbox"}, {600, 0, 500, 400})}, x11::Point{700, 10}, 2},
        {"the right edge lies outside", {window(1, {"Traktor"}, kBig)}, x11::Point{1100, 100}, 0},
        {"the left edge lies inside", {window(1, {"Traktor"}, kBig)}, x11::Point{100, 50}, 1},
    };
    for (const auto& c : cases) {
        const auto target = DeckLoader::chooseWindow(c.frontToBack, c.containing);
        EXPECT_EQ(target ? target->windowId : 0, c.chosen) << c.what;
    }
}

// The program is recognised from the second owner name, since "Wine" alone matches none. The
// expected pid comes from the window() helper, which adds 1000 to the id: 7 becomes 1007.
TEST(DeckLoaderWindows, TheTargetCarriesTheProgramAndItsWindow) {
    const auto target = DeckLoader::chooseWindow({window(7, {"Wine", "Serato DJ Pro.exe"}, kBig)}, std::nullopt);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->app.key, "serato");
    EXPECT_EQ(target->app.name, "Serato");
    EXPECT_EQ(target->pid, 1007);
    EXPECT_EQ(target->window, kBig);
}

// Only the first obstacle is reported. The mouse is absent from the start, yet with no DJ window
// the answer is still the missing program; the permission shows once a window exists, and the
// calibration once the mouse is there too. That last result already carries the target, which
// calibration needs.
TEST(DeckLoaderCheck, ReportsWhatIsMissingInOrder) {
    DeckRig rig;
    rig.mouse.present = false;
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::left).kind, Kind::noDJApp);

    rig.windows.windows = {window(1, {"Traktor"}, kBig)};
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::left).kind, Kind::needsPermission);

    rig.mouse.present = true;
    const auto check = rig.loader->check(DeckLoader::Side::left);
    EXPECT_EQ(check.kind, Kind::needsCalibration);
    ASSERT_TRUE(check.target);
    EXPECT_EQ(check.target->app.key, "traktor");
}

// A fraction is multiplied by the window's size and added to its origin: the right deck lands at
// 100 + 0.6 × 1000 = 700 and 50 + 0.2 × 600 = 170. The left deck uses the first pair, giving (200,
// 170).
TEST(DeckLoaderCheck, DropPointsScaleWithTheWindow) {
    DeckRig rig;
    rig.windows.windows = {window(1, {"Traktor"}, kBig)};
    rig.store.set("deckPoints", json{{"traktor", {0.1, 0.2, 0.6, 0.2}}});
    const auto right = rig.loader->check(DeckLoader::Side::right);
    ASSERT_EQ(right.kind, Kind::ready);
    EXPECT_EQ(right.point, (x11::Point{700, 170}));
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::left).point, (x11::Point{200, 170}));
}

// An entry is valid only as four numbers, each from 0 to 1 with both ends allowed; otherwise it
// counts as not stored. Serato alone then has a second source: the built-in points, used when its
// layout setting is the integer 0. A valid stored entry is taken before that setting matters.
TEST(DeckPoints, StoredEntriesAndSeratosLayout) {
    const std::optional<std::array<x11::Point, 2>> builtIn = DeckPoints::seratoVertical;
    const std::optional<std::array<x11::Point, 2>> none;
    struct Case {
        const char* what;
        json stored;  // null: nothing stored
        std::optional<json> seratoMode;
        std::string app;
        std::optional<std::array<x11::Point, 2>> expected;
    } cases[] = {
        {"four numbers", json{{"traktor", {0.1, 0.2, 0.6, 0.25}}}, {}, "traktor",
         std::array<x11::Point, 2>{{{0.1, 0.2}, {0.6, 0.25}}}},
        {"nothing stored", nullptr, {}, "traktor", none},
        {"three numbers", json{{"traktor", {0.1, 0.2, 0.6}}}, {}, "traktor", none},
        {"a fraction past the window", json{{"traktor", {0.1, 1.2, 0.6, 0.2}}}, {}, "traktor", none},
        {"a negative fraction", json{{"traktor", {0.1, 0.2, -0.01, 0.2}}}, {}, "traktor", none},
        {"a text among the numbers", json{{"traktor", {0.1, "0.2", 0.6, 0.2}}}, {}, "traktor", none},
        {"not a dictionary", json{0.1, 0.2, 0.6, 0.2}, {}, "traktor", none},
        {"the edges are inside", json{{"rekordbox", {0, 0, 1, 1}}}, {}, "rekordbox",
         std::array<x11::Point, 2>{{{0, 0}, {1, 1}}}},
        // Serato under Wine writes no layout setting: a layout not known is calibrated.
        {"Serato's layout unknown", json{{"serato", {0.1, 0.2, 0.6}}}, {}, "serato", none},
        {"Serato's layout unknown, nothing stored", nullptr, {}, "serato", none},
        {"Serato's vertical layout", nullptr, json(0), "serato", builtIn},
        {"another Serato layout", json{{"serato", {0.1, 0.2, 0.6}}}, json(1), "serato", none},
        {"a layout setting that is not an integer", nullptr, json("1"), "serato", none},
        {"stored points beat the layout", json{{"serato", {0.3, 0.3, 0.7, 0.3}}}, json(0), "serato",
         std::array<x11::Point, 2>{{{0.3, 0.3}, {0.7, 0.3}}}},
        {"built-in points are Serato's alone", nullptr, json(0), "traktor", none},
    };
    // Each row gets its own rig, so neither stored points nor a Serato setting leak into the next
    // one. A null row leaves the key out of the store altogether, rather than storing a null.
    for (const auto& c : cases) {
        DeckRig rig;
        if (!c.stored.is_null()) rig.store.set("deckPoints", c.stored);
        rig.seratoMode = c.seratoMode;
        EXPECT_EQ(rig.loader->points().fractions(c.app), c.expected) << c.what;
    }
}

// Saving rewrites the dictionary with the valid entries of other programs plus the new one, so the
// malformed "odd" entry disappears. The screen points turn into fractions of the window: (200 -
// 100) / 1000 = 0.1, (170 - 50) / 600 = 0.2, then 0.6 and (350 - 50) / 600 = 0.5.
TEST(DeckPoints, SavingKeepsOtherProgramsAndForgettingClearsAll) {
    DeckRig rig;
    rig.store.set("deckPoints", json{{"rekordbox", {0.1, 0.1, 0.9, 0.1}}, {"odd", "text"}});
    // The index relies on Traktor being second in the program list; reordering that list makes
    // this test save under another key.
    const DeckLoader::DJApp traktor = DeckLoader::apps()[1];
    rig.loader->save({{200, 170}, {700, 350}}, traktor, kBig);
    EXPECT_EQ(*rig.store.object("deckPoints"),
              (json{{"rekordbox", {0.1, 0.1, 0.9, 0.1}}, {"traktor", {0.1, 0.2, 0.6, 0.5}}}));

    // Traktor is in front, so its saved points decide the answer and the Serato window behind it
    // plays no part until it is the only one left.
    rig.windows.windows = {window(1, {"Traktor"}, kBig), window(2, {"Serato DJ Pro"}, {0, 0, 1200, 800})};
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::right).kind, Kind::ready);
    // Forgetting leaves an empty dictionary rather than removing the key. Serato's built-in points
    // are not stored there, so they come back as soon as its layout is known.
    rig.loader->forgetPositions();
    EXPECT_EQ(*rig.store.object("deckPoints"), json::object());
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::right).kind, Kind::needsCalibration);
    rig.windows.windows = {window(2, {"Serato DJ Pro"}, {0, 0, 1200, 800})};
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::right).kind, Kind::needsCalibration) << "its layout is not known";
    rig.seratoMode = 0;
    EXPECT_EQ(rig.loader->check(DeckLoader::Side::right).kind, Kind::ready) << "its vertical layout";
}

// Shared ground for the timed loads: the deck is window 3 at kBig, the drop point lies inside it,
// and the pointer starts elsewhere so that putting it back can be seen. Time moves only through
// rig.at(), and the tests play the part of the drag source by calling beginDrag, accept and
// endDrag themselves.
class DeckLoad : public ::testing::Test {
protected:
    DeckRig rig;
    const x11::Point p{700, 170};
    const x11::Point before{5, 600};
    int done = 0;
    std::vector<DeckLoader::Outcome> outcomes;

    // The dereference is sound because this window meets every condition of chooseWindow. Its id 3
    // is what the hit test below and the activation checks refer to.
    DeckLoader::Target target() { return *DeckLoader::chooseWindow({window(3, {"Traktor"}, kBig)}, std::nullopt); }
    void SetUp() override {
        rig.mouse.position = before;
        // Our source window covers the drop point by less than 12 pixels each way, and only while
        // shown. Once it is removed, the same point belongs to deck window 3, which is how the
        // press can hit our window and the release the deck.
        rig.windows.at = [this](x11::Point at) -> std::optional<uint64_t> {
            if (rig.source.shown && std::abs(at.x - p.x) < 12 && std::abs(at.y - p.y) < 12) return rig.source.id;
            return 3;
        };
    }
    // Both the count and the outcome are recorded, so a test can tell a load that finished twice
    // from one that finished with the wrong result.
    void load(const std::string& path = "/music/Track One.mp3") {
        rig.loader->load(path, target(), p, [this](DeckLoader::Outcome o) {
            ++done;
            outcomes.push_back(o);
        });
    }
    // Putting the pointer back takes two steps, a warp and then a move to the same place, and the
    // tests expect them in this order.
    std::vector<Step> restored() { return {{Act::warp, before}, {Act::move, before}}; }
};

TEST_F(DeckLoad, DragsFromOurWindowOntoTheDeckAndPutsThePointerBack) {
    load();
    EXPECT_EQ(rig.windows.activated, std::vector<uint64_t>{3});
    EXPECT_TRUE(rig.source.shown);
    EXPECT_EQ(rig.source.at, p);
    EXPECT_EQ(rig.source.path, "/music/Track One.mp3");
    EXPECT_TRUE(rig.loader->busy());

    // Each step at its time and not before.
    const struct {
        double at;
        std::vector<Step> steps;
    } timeline[] = {
        {0.03, {{Act::move, p}}},
        {0.06, {{Act::move, p}, {Act::press, p}}},
        {0.10, {{Act::move, p}}},
        {0.14, {{Act::move, p}}},
        {0.18, {{Act::move, p}}},
        {0.24, {{Act::move, p}, {Act::release, p}}},
    };
    // The clock stops 1 ms before each step, where nothing may have happened yet, and then exactly
    // on it. Clearing the list first means each row holds only its own steps. The drag events are
    // injected after the comparison, so they can only affect later rows.
    for (const auto& t : timeline) {
        rig.mouse.steps.clear();
        rig.at(t.at - 0.001);
        EXPECT_TRUE(rig.mouse.steps.empty()) << "early at " << t.at;
        rig.at(t.at);
        EXPECT_EQ(rig.mouse.steps, t.steps) << "at " << t.at;
        if (t.at == 0.06) {
            rig.source.beginDrag();
            EXPECT_FALSE(rig.source.shown) << "the source leaves the screen once the drag begins";
        }
        // The program accepts at 0.10, before the planned release at 0.24, so the release keeps
        // its planned time. A later acceptance takes another path, tested separately below.
        if (t.at == 0.10) rig.source.accept();
    }
    // The clock stands at 0.24 here and the load finishes 30 ms after the drag ends, hence nothing
    // at 0.269 and the pointer restored at 0.27.
    rig.source.endDrag();
    rig.mouse.steps.clear();
    rig.at(0.269);
    EXPECT_EQ(done, 0);
    rig.at(0.27);
    EXPECT_EQ(rig.mouse.steps, restored());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(rig.loader->busy());
    rig.at(3);
    EXPECT_EQ(done, 1) << "the fallback must not finish a second time";
}

// A busy loader drops the second request entirely: no window is activated, the source keeps its
// path, and the second callback is not called even after the first load is over. A caller must not
// wait for an answer in that case.
TEST_F(DeckLoad, ALoadWhileOneRunsIsIgnored) {
    load("/music/a.mp3");
    rig.at(0.1);
    int secondDone = 0;
    rig.loader->load("/music/b.mp3", target(), {300, 300}, [&](DeckLoader::Outcome) { ++secondDone; });
    EXPECT_EQ(rig.windows.activated.size(), 1u);
    EXPECT_EQ(rig.source.path, "/music/a.mp3");
    rig.at(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(secondDone, 0);

    load("/music/c.mp3");  // accepted again once the first is over
    EXPECT_EQ(rig.source.path, "/music/c.mp3");
}

// By 0.5 the planned release time of 0.24 has passed without an answer, so only moves are allowed.
// The acceptance then brings the move and the release at once, with no clock advance in between;
// the drag ends at 0.5 and the load finishes at 0.53.
TEST_F(DeckLoad, TheReleaseWaitsForAProgramSlowToTakeTheDrag) {
    load();
    rig.at(0.06);
    rig.source.beginDrag();
    rig.mouse.steps.clear();
    rig.at(0.5);
    for (const Step& s : rig.mouse.steps) EXPECT_NE(s.act, Act::release) << "released before the program answered";
    rig.mouse.steps.clear();
    rig.source.accept();
    EXPECT_EQ(rig.mouse.steps, (std::vector<Step>{{Act::move, p}, {Act::release, p}}));
    rig.source.endDrag();
    rig.at(0.53);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rig.mouse.position, before);
}

// With no acceptance, the fallback at 1.2 s lets go of the button before moving the pointer back;
// the other order would drag the held button across the screen. The late events afterwards must
// add neither a step nor a second finish.
TEST_F(DeckLoad, ADragNoProgramTakesEndsAtTheFallback) {
    load();
    rig.at(0.06);
    rig.source.beginDrag();
    rig.at(1.199);
    EXPECT_EQ(done, 0);
    rig.mouse.steps.clear();
    rig.at(1.2);
    const std::vector<Step> expected = {{Act::release, p}, {Act::warp, before}, {Act::move, before}};
    EXPECT_EQ(rig.mouse.steps, expected);
    EXPECT_EQ(done, 1);
    rig.source.accept();  // too late: nothing more happens
    rig.source.endDrag();
    rig.at(3);
    EXPECT_EQ(rig.mouse.steps, expected);
    EXPECT_EQ(done, 1);
}

// The press happens at 0.06 but beginDrag is not called, so the planned release is skipped and the
// source stays on screen until the fallback removes it.
TEST_F(DeckLoad, WithoutADragTheFallbackFinishesOnce) {
    load();
    rig.at(0.24);
    EXPECT_EQ(rig.mouse.steps.back().act, Act::move) << "no release while no drag has begun";
    rig.at(1.199);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(rig.source.shown);
    rig.mouse.steps.clear();
    rig.at(1.2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(rig.source.shown);
    // The press went to our window, which gets the release too (the press gave it the pointer).
    std::vector<Step> expected{{Act::release, p}};
    for (const Step& s : restored()) expected.push_back(s);
    EXPECT_EQ(rig.mouse.steps, expected);
    EXPECT_FALSE(rig.loader->busy());
}

// The fake reports that the pointer is not free for the whole load, so the button stays untouched.
// Releasing would be wrong too, as there is no press of ours to undo, and the outcome tells this
// case apart from a finished load.
TEST_F(DeckLoad, NeverPressesWhileAnotherProgramHoldsThePointer) {
    rig.source.heldElsewhere = true;  // as a DJ program grabs it once the loader brings it forward
    load();
    rig.at(3);
    for (const Step& s : rig.mouse.steps) {
        EXPECT_NE(s.act, Act::press);
        EXPECT_NE(s.act, Act::release);
    }
    EXPECT_EQ(outcomes, std::vector<DeckLoader::Outcome>{DeckLoader::Outcome::pointerHeld});
    EXPECT_EQ(DeckLoader::message(outcomes[0]), "Another program holds the mouse, so nothing was loaded");
    EXPECT_FALSE(rig.source.shown);
    EXPECT_EQ(rig.mouse.position, before);
}

// The user moves the pointer during the load: whatever step finds it off the point ends the
// load there, with no drop and no move back.
TEST_F(DeckLoad, APointerMovedBySomeoneElseEndsTheLoadWithoutADrop) {
    double base = 0;  // each load starts 5 s after the last
    // The three times fall before the press at 0.06, between the press and the planned release at
    // 0.24, and shortly before that release. The clock is stopped 1 ms earlier, so the next timed
    // step is the one that finds the pointer displaced.
    for (const double movedAt : {0.05, 0.12, 0.20}) {
        SCOPED_TRACE(movedAt);
        outcomes.clear();
        rig.source.cancelled = 0;
        rig.at(base += 5);
        load();
        rig.at(base + movedAt - 0.001);
        // Only the two later cases have a pressed button. Their drag is already accepted, so
        // without the pointer check the release at 0.24 would drop the file on the deck under the
        // new position.
        if (movedAt > 0.06) {
            rig.source.beginDrag();
            rig.source.accept();
        }
        const x11::Point elsewhere{250, 170};  // the other deck
        rig.mouse.position = elsewhere;
        rig.mouse.steps.clear();
        rig.at(base + 3);
        for (const Step& s : rig.mouse.steps) {
            EXPECT_NE(s.act, Act::move) << "the pointer stays where the user put it";
            EXPECT_NE(s.act, Act::warp);
            EXPECT_NE(s.act, Act::press);
        }
        EXPECT_EQ(outcomes, std::vector<DeckLoader::Outcome>{DeckLoader::Outcome::pointerMoved});
        // A drag is cancelled before the button comes up, so nothing is dropped.
        EXPECT_EQ(rig.source.cancelled, movedAt > 0.06 ? 1 : 0);
        // At 0.05 the button was not yet down, so no step may follow. The later cases must record
        // something, and as moves, warps and presses are ruled out above, that leaves the release.
        EXPECT_EQ(rig.mouse.steps.empty() ? 0 : 1, movedAt > 0.06 ? 1 : 0);
        EXPECT_FALSE(rig.loader->busy());
        // This comes after the load is over and must have no effect on it. The pointer is then
        // reset, so the next round starts from the usual place and not from the other deck.
        rig.source.endDrag();
        rig.mouse.position = before;
    }
}

TEST_F(DeckLoad, NeverPressesWhenOurWindowIsNotUnderThePoint) {
    // The hit test now answers with the deck even while our source is shown. A press there would
    // act on the DJ program itself, so the loader has to check what lies under the point first,
    // and still restore the pointer and finish once.
    rig.windows.at = [](x11::Point) -> std::optional<uint64_t> { return 3; };  // the deck itself
    load();
    rig.at(0.06);
    rig.at(3);
    for (const Step& s : rig.mouse.steps) EXPECT_NE(s.act, Act::press);
    EXPECT_EQ(rig.mouse.steps.back(), restored().back());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(rig.source.shown);
}

// The drag ends at 0.06 while the button is still down. The finish must therefore do the release
// itself, ahead of the warp, and the release planned for 0.24 must not add a second one.
TEST_F(DeckLoad, ADragThatEndsEarlyLeavesNoButtonHeldDown) {
    load();
    rig.at(0.06);
    rig.source.beginDrag();
    rig.source.endDrag();  // cancelled before the release
    rig.mouse.steps.clear();
    rig.at(3);
    const std::vector<Step> expected = {{Act::release, p}, {Act::warp, before}, {Act::move, before}};
    EXPECT_EQ(rig.mouse.steps, expected) << "released once, at the finish; the later steps are cancelled";
    EXPECT_EQ(done, 1);
}

// The queue and the source outlive the loader, and both may still hold its callbacks. The steps
// are cleared after the reset, so only what runs later counts; neither the remaining timers nor
// the end of the drag may reach the destroyed loader or report an outcome.
TEST_F(DeckLoad, ALoaderGoneMidwayRunsNothingMore) {
    load();
    rig.at(0.06);
    rig.loader.reset();
    rig.mouse.steps.clear();
    rig.at(3);
    rig.source.endDrag();
    rig.queue.runUntilIdle();
    EXPECT_TRUE(rig.mouse.steps.empty());
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace cratel
