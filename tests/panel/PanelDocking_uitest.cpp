// Docking the panel to a screen edge and opening it from the tab, on made-up screens in the
// docking space (origin at the main screen's bottom left, y up), with time moved by hand.
#include <gtest/gtest.h>

#include <memory>

#include "main/core/Prefs.h"
#include "main/panel/PanelDocking.h"
#include "panel/DockingFakes.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

using testing::FakeHost;
using testing::FakeScreens;
using testing::FakeTab;

// A main screen whose desktop panel takes the top 25 pixels, and a shorter one to its right.
const DockScreen mainScreen{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}};
// Its top is at 180 + 900 = 1080, level with the main screen's, so the strip under it from 0 to
// 180 lies on no screen. Nothing is reserved here: the whole frame is usable.
const DockScreen sideScreen{{1920, 180, 1280, 900}, {1920, 180, 1280, 900}};

// Runs a real PanelDocking and real Prefs against a fake host, tab and screens. Time passes only
// inside wait(), so a test can look at the state half way through a fade or a pause.
class PanelDockingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main queue is global, so the one in place is kept and put back in TearDown;
        // otherwise the global would point at a member of a destroyed fixture.
        previousQueue = &dispatch::mainQueue();
        dispatch::setMainQueue(&queue);
        screens.list = {mainScreen, sideScreen};
        screens.mouse = {960, 540};
    }
    void TearDown() override {
        // The docking goes first, while the manual queue is still the main one.
        docking.reset();
        dispatch::setMainQueue(previousQueue);
    }

    PanelDocking& make() {
        // The old docking has to be gone before the new one is built. Its destructor empties the
        // tab's handlers, and run afterwards it would wipe those the new docking has just set on
        // the same tab.
        docking.reset();
        docking = std::make_unique<PanelDocking>(host, tab, screens, prefs);
        host.docking = docking.get();
        return *docking;
    }
    // Moves time on in small steps, so repeating work runs at each of its ticks.
    void wait(double seconds) {
        const auto step = dispatch::seconds(0.005);
        // The clock moves before the queue runs, so work due exactly at the new time is done in
        // that step. A time that is no multiple of the step is rounded up: 0.012 takes three
        // steps, 0.015 in all.
        for (auto left = dispatch::seconds(seconds); left > dispatch::Duration(0); left -= step) {
            clock.advance(step);
            queue.runUntilIdle();
        }
    }
    // A docked panel opened by hovering over its tab on the left edge of the main screen.
    void openFromLeftTab() {
        // The edge and height are stored before make(), because a docking reads them when it is
        // built. The panel then opens with its top left corner at (22, 530).
        prefs.setDockEdge("left");
        prefs.setDockY(500);
        make();
        tab.onHover();
        // A failed assertion here ends this helper and not the test that called it.
        ASSERT_TRUE(host.visible);
    }

    testing::TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, dir.path()};
    dispatch::ManualClock clock;
    dispatch::ManualQueue queue{"main", clock};
    dispatch::Queue* previousQueue = nullptr;
    FakeScreens screens;
    FakeTab tab;
    FakeHost host;
    // Declared last and so destroyed first: it refers to the host, tab, screens and prefs above.
    std::unique_ptr<PanelDocking> docking;
};

TEST_F(PanelDockingTest, DropAtAnEdgeFadesThePanelIntoTheTab) {
    struct Case {
        const char* what;
        DockPoint drop;
        Edge edge;
        double dockY;
        DockScreen screen;
    };
    // The tab's centre is kept 60 inside the screen's full frame, not its usable area: 1050
    // becomes 1080 - 60 = 1020, and 200 becomes 180 + 60 = 240.
    const Case cases[] = {
        {"left edge", {5, 600}, Edge::left, 600, mainScreen},
        {"right edge, 30 below the top", {1917, 1050}, Edge::right, 1020, mainScreen},
        {"right edge of the side screen", {3198, 200}, Edge::right, 240, sideScreen},
        // On no screen: the pointer's screen decides, so this is the side screen's left edge
        // and not the main screen's right one.
        {"between the screens", {1922, 100}, Edge::left, 240, sideScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.setDockEdge(std::nullopt);
        // The pointer stays on the side screen in each case, so the main screen's cases also show
        // that the screen under the drop point wins over the pointer's.
        screens.mouse = {2500, 500};
        // The fakes are replaced before make(), which sets host.docking and has the tab's handlers
        // filled in; replacing them later would lose both.
        host = FakeHost();
        host.visible = true;
        // For the drop at (5, 600) the frame starts at x = -345, so the drop point decides the
        // edge and not the panel's frame.
        host.frame = {c.drop.x - 350, c.drop.y - 44, 700, 88};  // held by its middle
        tab = FakeTab();
        make().panelDropped(c.drop);

        EXPECT_TRUE(host.interacted);
        EXPECT_EQ(docking->dock(), c.edge);
        EXPECT_EQ(prefs.dockEdge(), edgeText(c.edge));
        EXPECT_DOUBLE_EQ(prefs.dockY(), c.dockY);
        // The screen's centre is stored, not the drop's x: 960 or 2560. It tells the next start
        // which screen the tab belongs to.
        EXPECT_DOUBLE_EQ(prefs.dockX(), c.screen.frame.midX());
        // About half way through the fade, which is over by 0.155. The opacity's bounds are wide,
        // so the exact tick does not matter.
        wait(0.075);
        EXPECT_TRUE(host.visible);
        EXPECT_GT(host.opacity, 0.3);
        EXPECT_LT(host.opacity, 0.7);
        EXPECT_FALSE(tab.shown);
        wait(0.08);
        EXPECT_FALSE(host.visible);
        // Opacity is put back once the panel is hidden, or the next opening would show nothing.
        EXPECT_DOUBLE_EQ(host.opacity, 1);
        EXPECT_TRUE(host.hides.empty()) << "the field keeps its text";
        EXPECT_TRUE(tab.shown);
        EXPECT_EQ(tab.edge, c.edge);
        EXPECT_DOUBLE_EQ(tab.placedY, c.dockY);
        EXPECT_EQ(tab.placedOn, c.screen.frame);
    }
}

TEST_F(PanelDockingTest, DropAwayFromTheEdgesUndocksAndSavesThePlace) {
    prefs.setDockEdge("left");
    make();
    ASSERT_TRUE(tab.shown);
    host.visible = true;
    host.frame = {600, 612, 700, 88};
    docking->panelDropped({900, 650});

    EXPECT_EQ(docking->dock(), std::nullopt);
    EXPECT_EQ(prefs.dockEdge(), std::nullopt);
    EXPECT_FALSE(tab.shown);
    // The saved corner is the top one: 612 + 88 = 700, since y points up.
    EXPECT_EQ(prefs.panelTopLeft(), std::make_pair(600.0, 700.0));
    // Longer than a fade, to show that none was started.
    wait(1);
    EXPECT_TRUE(host.visible);
    docking->placeForOpening();
    EXPECT_EQ(host.topLeft(), (DockPoint{600, 700}));
}

TEST_F(PanelDockingTest, StoredDockShowsTheTabAtStart) {
    struct Case {
        const char* what;
        const char* edge;
        // Empty means that nothing is stored, and the main screen's centre stands in for it.
        std::optional<double> dockX;
        double dockY;
        std::optional<size_t> mainIndex;
        // Empty means that no tab may show and the docking counts as free.
        std::optional<DockScreen> tabScreen;
    };
    const Case cases[] = {
        {"no dockX: the main screen", "right", std::nullopt, 300, 0, mainScreen},
        {"no dockX, the side screen is the main one", "right", std::nullopt, 300, 1, sideScreen},
        {"dockX on the side screen", "left", 2560, 500, 0, sideScreen},
        {"docking point on no screen", "left", 5000, 500, 0, mainScreen},
        {"nowhere and no main screen: the first", "left", 5000, 500, std::nullopt, mainScreen},
        {"not an edge", "top", std::nullopt, 300, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defaults outlive each pass, so an earlier case's dockX would otherwise still be there
        // for a case without one.
        defaults.remove("dockX");
        if (c.dockX) prefs.setDockX(*c.dockX);
        prefs.setDockEdge(c.edge);
        prefs.setDockY(c.dockY);
        screens.mainIndex = c.mainIndex;
        tab = FakeTab();
        make();
        EXPECT_EQ(tab.shown, c.tabScreen.has_value());
        EXPECT_EQ(docking->dock().has_value(), c.tabScreen.has_value());
        if (!c.tabScreen) continue;
        EXPECT_EQ(tab.edge, edgeFromText(c.edge));
        EXPECT_DOUBLE_EQ(tab.placedY, c.dockY);
        EXPECT_EQ(tab.placedOn, c.tabScreen->frame);
    }
    // The fallback for dockX comes from the living docking. Without it a missing value reads as 0,
    // and no call goes to a destroyed object.
    docking.reset();
    defaults.remove("dockX");
    EXPECT_DOUBLE_EQ(prefs.dockX(), 0) << "the screen's centre is not asked once docking is gone";
}

TEST_F(PanelDockingTest, OpeningByShortcutPlacesThePanel) {
    make();
    screens.mouse = {2500, 500};
    docking->placeForOpening();
    // The panel is centred, 2560 - 350 = 2210, and its top is a fifth of the screen's height down:
    // 900 / 5 = 180.
    EXPECT_EQ(host.topLeft(), (DockPoint{2560 - 350, 1080 - 180})) << "free: the pointer's screen";

    prefs.setPanelTopLeft(std::pair{2500.0, 700.0});
    screens.list = {mainScreen};
    screens.mouse = {100, 100};
    docking->placeForOpening();
    // Here the fifth is taken of the usable area and measured from its top: 1055 / 5 = 211, which
    // puts the top at 844.
    EXPECT_EQ(host.topLeft(), (DockPoint{960 - 350, 1055 - 211})) << "the saved place's screen is gone";

    screens.list = {mainScreen, sideScreen};
    docking->dockTo(Edge::right, 600, sideScreen);
    docking->placeForOpening();
    // The pointer is still on the main screen, but the dock decides. 722 is the panel's width of
    // 700 and a gap of 22 for the tab; the top is 30 above the tab's centre.
    EXPECT_EQ(host.topLeft(), (DockPoint{3200 - 722, 630})) << "docked: beside the tab on its screen";
    EXPECT_FALSE(docking->openedFromTab());
}

TEST_F(PanelDockingTest, HoveringTheTabOpensThePanelBesideIt) {
    openFromLeftTab();
    EXPECT_EQ(host.presents, 1);
    EXPECT_TRUE(docking->openedFromTab());
    // Hovering does not count as the user acting, so the panel may still close by itself.
    EXPECT_FALSE(host.interacted);
    EXPECT_FALSE(tab.shown);
    EXPECT_EQ(host.topLeft(), (DockPoint{22, 530}));

    tab.onHover();
    EXPECT_EQ(host.presents, 1) << "already open";

    prefs.setDockEdge(std::nullopt);
    host = FakeHost();
    make();
    // The handler is set even with no dock, and has to check for one itself.
    tab.onHover();
    EXPECT_FALSE(host.visible) << "not docked";
}

TEST_F(PanelDockingTest, TabOpenedPanelClosesAtTheThirdTickWithThePointerAway) {
    openFromLeftTab();
    screens.mouse = {1500, 100};
    // The waits count in quarter seconds, a tick each: two ticks with the pointer away are not
    // enough, the third closes the panel.
    wait(0.5);
    EXPECT_TRUE(host.visible);
    wait(0.25);
    EXPECT_FALSE(host.visible);
    EXPECT_EQ(host.hides, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(tab.shown);
}

TEST_F(PanelDockingTest, PointerComingBackStartsTheCountAgain) {
    openFromLeftTab();
    screens.mouse = {1500, 100};
    wait(0.5);
    // The panel ends at x = 22 + 700 = 722, so the pointer is 18 beyond it and counts as near.
    screens.mouse = {740, 500};  // within 24 of the panel
    wait(0.25);
    screens.mouse = {1500, 100};
    // Two ticks away again. Had the count gone on from before, the panel would be closed by now.
    wait(0.5);
    EXPECT_TRUE(host.visible);
    wait(0.25);
    EXPECT_FALSE(host.visible);
}

TEST_F(PanelDockingTest, PointerWatchEndsOnceTheUserActsAndPausesDuringADrag) {
    struct Case {
        const char* what;
        void (*act)(FakeHost&, PanelDocking&);
        bool openWhileActing;
        bool openAfterwards;
    };
    const Case cases[] = {
        {"typing", [](FakeHost& h, PanelDocking&) { h.interacted = true; }, true, true},
        {"opened again by the shortcut",
         [](FakeHost& h, PanelDocking& d) {
             h.interacted = true;
             d.placeForOpening();
         },
         true, true},
        {"a drag out of the table", [](FakeHost& h, PanelDocking&) { h.dragging = true; }, true, false},
        {"nothing", [](FakeHost&, PanelDocking&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = FakeHost();
        openFromLeftTab();
        screens.mouse = {1500, 100};
        // Less than three ticks, so the panel is still open when the case acts.
        wait(0.3);
        c.act(host, *docking);
        wait(3);
        EXPECT_EQ(host.visible, c.openWhileActing);
        // Ending the drag tells a pause from an end: the dragged case closes now, while the typing
        // and shortcut cases stay open.
        host.dragging = false;
        wait(3);
        EXPECT_EQ(host.visible, c.openAfterwards);
    }
}

TEST_F(PanelDockingTest, LeavingATabOpenedPanelClosesItAfterAPause) {
    // 10 above the panel's top at 530 and so inside the margin of 24. The watch never counts here,
    // which leaves the pause after leaving as the one thing that can close the panel.
    const DockPoint abovePanel{400, 540};  // off the panel, within the watch's margin
    struct Case {
        const char* what;
        void (*meanwhile)(FakeHost&, PanelDocking&, FakeScreens&);
        bool closes;
    };
    const Case cases[] = {
        {"pointer stays out", [](FakeHost&, PanelDocking&, FakeScreens&) {}, true},
        {"pointer comes back in", [](FakeHost&, PanelDocking& d, FakeScreens&) { d.pointerEnteredPanel(); }, false},
        {"pointer over the panel when due", [](FakeHost&, PanelDocking&, FakeScreens& s) { s.mouse = {300, 500}; },
         false},
        {"user typed", [](FakeHost& h, PanelDocking&, FakeScreens&) { h.interacted = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = FakeHost();
        openFromLeftTab();
        screens.mouse = abovePanel;
        docking->pointerLeftPanel();
        // Just short of the pause, which ends between 0.55 and 0.65. What the case does next has
        // to be noticed when the pause is over.
        wait(0.55);
        EXPECT_TRUE(host.visible);
        c.meanwhile(host, *docking, screens);
        wait(0.1);
        EXPECT_EQ(host.visible, !c.closes);
    }
}

TEST_F(PanelDockingTest, LeavingAPanelOpenedOtherwiseKeepsItOpen) {
    prefs.setDockEdge("left");
    make();
    host.interacted = true;  // as the shortcut's opening sets it
    docking->placeForOpening();
    host.present();
    screens.mouse = {1500, 100};
    docking->pointerLeftPanel();
    wait(3);
    EXPECT_TRUE(host.visible);
}

TEST_F(PanelDockingTest, PanelOpenedWhileFadingStaysOpen) {
    make();
    host.visible = true;
    docking->panelDropped({3, 500});
    wait(0.05);
    // Placing the panel has to call off the fade, or its end would hide the panel just opened.
    docking->placeForOpening();
    host.present();
    wait(1);
    EXPECT_TRUE(host.visible);
    EXPECT_DOUBLE_EQ(host.opacity, 1);
    EXPECT_FALSE(tab.shown);
    // The drop stores the dock at once, before the fade ends, so the panel already opens beside
    // the left edge.
    EXPECT_EQ(docking->dock(), Edge::left);
    EXPECT_EQ(host.topLeft(), (DockPoint{22, 530}));
}

TEST_F(PanelDockingTest, DraggedTabStoresItsCentre) {
    prefs.setDockEdge("right");
    make();
    tab.onMoved(321);
    EXPECT_DOUBLE_EQ(prefs.dockY(), 321);
}

TEST_F(PanelDockingTest, PendingWorkDiesWithTheDocking) {
    openFromLeftTab();
    screens.mouse = {1500, 100};
    // Two things are now pending: the watch's ticks and the close after leaving.
    docking->pointerLeftPanel();
    docking.reset();
    host.docking = nullptr;
    // Past both the pause after leaving and the watch's third tick.
    wait(2);
    EXPECT_TRUE(host.hides.empty());
    EXPECT_FALSE(tab.onHover);
    EXPECT_FALSE(tab.onMoved);
}

}  // namespace
}  // namespace cratel
