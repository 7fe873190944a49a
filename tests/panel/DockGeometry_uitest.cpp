// Where the docked panel, the edge tab and the free panel go, in the docking space (origin at
// the primary screen's bottom left, y up).
#include <gtest/gtest.h>

#include "main/panel/DockGeometry.h"
#include "panel/DockPrinters.h"

namespace cratel {
namespace {

using namespace DockGeometry;

// A rect holds its bottom-left corner, then width and height, so this one spans x 0 to 1920 and y
// 0 to 1080.
const DockRect mainFrame{0, 0, 1920, 1080};
// A second screen to the right, its top level with the main screen's.
const DockRect sideFrame{1920, 180, 1280, 900};

// Only the horizontal place varies. The width of 700 sets the overhang limit at 210, which the
// drop cases test from both sides.
DockRect panelAt(double minX) { return {minX, 500, 700, 88}; }

// Either of two rules docks the panel: the pointer is at most 6 from a side edge, or more than 30
// % of the panel's width hangs past it.
TEST(DockGeometry, DropNearAnEdgeOrHangingPastItDocks) {
    struct Case {
        const char* what;
        DockPoint drop;
        DockRect screen;
        DockRect panel;
        std::optional<Edge> expected;
    };
    // Distances count from the edges of the screen given: 1925 is 5 inside the side screen, which
    // starts at 1920. In the last row the panel spans -300 to 400 on a screen 100 wide, so it
    // hangs 300 past both edges and the left one is chosen.
    const Case cases[] = {
        {"pointer 5 from the left edge", {5, 500}, mainFrame, panelAt(300), Edge::left},
        {"pointer 6 from the left edge", {6, 500}, mainFrame, panelAt(300), Edge::left},
        {"pointer 7 from the left edge", {7, 500}, mainFrame, panelAt(300), std::nullopt},
        {"7 away, 211 hanging past (more than 30 % of 700)", {7, 500}, mainFrame, panelAt(-211), Edge::left},
        {"7 away, 210 hanging past", {7, 500}, mainFrame, panelAt(-210), std::nullopt},
        {"pointer 6 from the right edge", {1914, 500}, mainFrame, panelAt(900), Edge::right},
        {"pointer 7 from the right edge", {1913, 500}, mainFrame, panelAt(900), std::nullopt},
        {"211 hanging past the right edge", {1800, 500}, mainFrame, panelAt(1920 - 700 + 211), Edge::right},
        {"210 hanging past the right edge", {1800, 500}, mainFrame, panelAt(1920 - 700 + 210), std::nullopt},
        {"middle of the screen", {960, 500}, mainFrame, panelAt(600), std::nullopt},
        {"left edge of a screen to the right", {1925, 500}, sideFrame, panelAt(2000), Edge::left},
        {"past both edges: left first", {5, 500}, {0, 0, 100, 1080}, panelAt(-300), Edge::left},
    };
    for (const Case& c : cases) EXPECT_EQ(dropEdge(c.drop, c.screen, c.panel), c.expected) << c.what;
}

TEST(DockGeometry, TabCentreStaysSixtyInsideTheScreen) {
    EXPECT_DOUBLE_EQ(dockY(1080 - 30, mainFrame), 1020);  // dropped 30 below the top
    EXPECT_DOUBLE_EQ(dockY(10, mainFrame), 60);
    EXPECT_DOUBLE_EQ(dockY(500, mainFrame), 500);
    EXPECT_DOUBLE_EQ(dockY(100, sideFrame), 240);
    // The limits cross here: the lower is 60 and the upper 100 - 60 = 40, and the upper one is
    // applied last.
    EXPECT_DOUBLE_EQ(dockY(500, {0, 0, 800, 100}), 40) << "too small for both margins: the top one wins";
}

// The tab is 14 by 96 and its centre is given, so 500 puts its bottom at 500 - 48 = 452. The
// centre is held 96 from both ends: 880 becomes 804 and the bottom 756; on the side screen 200
// becomes 276 and the bottom 228.
TEST(DockGeometry, TabSitsAgainstTheEdgeWithinTheScreen) {
    const DockRect tall{0, 0, 1440, 900};
    EXPECT_EQ(tabFrame(Edge::left, 500, tall), (DockRect{0, 452, 14, 96}));
    EXPECT_EQ(tabFrame(Edge::right, 500, tall), (DockRect{1426, 452, 14, 96}));
    EXPECT_EQ(tabFrame(Edge::left, 50, tall), (DockRect{0, 48, 14, 96})) << "centre raised to min y + 96";
    EXPECT_EQ(tabFrame(Edge::left, 880, tall), (DockRect{0, 756, 14, 96})) << "centre lowered to max y - 96";
    EXPECT_EQ(tabFrame(Edge::right, 200, sideFrame), (DockRect{3186, 228, 14, 96}));
}

// Here the result is the tab's bottom, half its height below the given y and then limited: 899 -
// 48 = 851 exceeds 900 - 96 - 4, so 800 is returned.
TEST(DockGeometry, DraggedTabKeepsFourFromTheScreensTopAndBottom) {
    const DockRect tall{0, 0, 1440, 900};
    EXPECT_DOUBLE_EQ(tabDragOriginY(500, 96, tall), 452);
    EXPECT_DOUBLE_EQ(tabDragOriginY(0, 96, tall), 4);
    EXPECT_DOUBLE_EQ(tabDragOriginY(899, 96, tall), 900 - 96 - 4);
    EXPECT_DOUBLE_EQ(tabDragOriginY(-50, 96, sideFrame), 184);
}

// The panel starts 22 from the screen's edge, 8 clear of the 14 wide tab, and its top lies 30
// above the dock position. The top is then limited by the visible frame: 1040 + 30 = 1070 drops to
// 1055 - 8 = 1047, and 100 + 30 = 130 rises to 300.
TEST(DockGeometry, PanelBesideTheTabLinesTheFieldUpWithIt) {
    // A screen whose desktop panel takes the top 25 pixels.
    const DockScreen screen{mainFrame, {0, 0, 1920, 1055}};
    struct Case {
        Edge edge;
        double dockY;
        DockPoint topLeft;
    };
    const Case cases[] = {
        {Edge::right, 500, {1920 - 722, 530}},
        {Edge::left, 500, {22, 530}},
        {Edge::left, 1040, {22, 1047}},  // visible max - 8
        {Edge::left, 100, {22, 300}},    // visible min + 300
    };
    for (const Case& c : cases)
        EXPECT_EQ(topLeftBesideTab(c.edge, c.dockY, screen, 700), c.topLeft) << c.dockY;
    const DockScreen side{sideFrame, {1920, 180, 1280, 870}};
    EXPECT_EQ(topLeftBesideTab(Edge::right, 600, side, 700), (DockPoint{3200 - 722, 630}));
    EXPECT_EQ(topLeftBesideTab(Edge::left, 600, side, 700), (DockPoint{1942, 630}));
}

TEST(DockGeometry, FreePanelReturnsToItsSavedPlaceWhileThatIsOnAScreen) {
    const DockScreen main{mainFrame, {0, 0, 1920, 1055}};
    const DockScreen side{sideFrame, sideFrame};
    const std::vector<DockScreen> both{main, side};
    // The default centres the 700 wide panel and puts its top a fifth of the visible height below
    // the visible top: 1055 / 5 = 211 here and 900 / 5 = 180 on the side screen.
    const DockPoint mainDefault{960 - 350, 1055 - 211};
    const DockPoint sideDefault{2560 - 350, 1080 - 180};
    struct Case {
        const char* what;
        std::optional<DockPoint> saved;
        DockScreen pointerScreen;
        std::vector<DockScreen> screens;
        DockPoint expected;
    };
    // The pointer's screen matters only for the default; a saved place that is still usable wins
    // wherever the pointer is. Usable means that a strip by the panel's top left overlaps a
    // visible frame, and touching its border is not enough. With the visible top at 1055, a saved
    // top of 1070 reaches in and 1080 does not.
    const Case cases[] = {
        {"nothing saved", std::nullopt, main, both, mainDefault},
        {"nothing saved, pointer on the side screen", std::nullopt, side, both, sideDefault},
        {"saved on the main screen", DockPoint{300, 700}, side, both, {300, 700}},
        {"saved on the side screen", DockPoint{2500, 700}, main, both, {2500, 700}},
        {"saved on a screen since removed", DockPoint{2500, 700}, main, {main}, mainDefault},
        {"corner off screen, strip just inside it on", DockPoint{-30, 700}, main, both, {-30, 700}},
        {"strip touches the screen's right edge only", DockPoint{3200 - 20, 700}, main, both, mainDefault},
        {"strip in the desktop panel's band only", DockPoint{300, 1080}, main, {main}, mainDefault},
        {"strip reaches into the visible frame", DockPoint{300, 1070}, main, {main}, {300, 1070}},
    };
    for (const Case& c : cases) EXPECT_EQ(freeTopLeft(c.saved, c.pointerScreen, c.screens, 700), c.expected) << c.what;
}

// Columns include a screen's left edge and exclude its right, so x 1920 belongs to the side screen
// alone. Rows are the other way round because y points up: the top pixel row is 1080 and the
// bottom one is 1, which leaves 0 outside.
TEST(DockGeometry, PointerPositionsBelongToOneScreen) {
    const std::vector<DockScreen> both{{mainFrame, mainFrame}, {sideFrame, sideFrame}};
    struct Case {
        DockPoint p;
        std::optional<size_t> screen;
    };
    const Case cases[] = {
        {{0, 1080}, 0},          // top-left pixel of the main screen
        {{1919.5, 1}, 0},        // bottom-right pixel
        {{100, 0}, std::nullopt}, // below the bottom row
        {{1920, 500}, 1},        // first column of the side screen
        {{2000, 1081}, std::nullopt},
        {{2000, 181}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(screenAt(c.p, both), c.screen) << c.p.x << "," << c.p.y;
}

// The test area is the rect around panel and tab together, x 0 to 722 and y 442 to 548, widened by
// 24. Hence 745 is in and 746 out, 572 in and 573 out. The point (300, 572) is 42 above the
// panel's own top and counts only through the tab.
TEST(DockGeometry, PointerNearMeansWithin24OfPanelOrTab) {
    const DockRect panel{22, 442, 700, 88};
    const DockRect tab{0, 452, 14, 96};
    EXPECT_TRUE(pointerNear({300, 500}, panel, tab));
    EXPECT_TRUE(pointerNear({745, 500}, panel, tab)) << "23 right of the panel";
    EXPECT_FALSE(pointerNear({746, 500}, panel, tab));
    EXPECT_TRUE(pointerNear({7, 572}, panel, tab)) << "above the tab";
    EXPECT_FALSE(pointerNear({300, 573}, panel, tab));
    EXPECT_TRUE(pointerNear({300, 572}, panel, tab)) << "the union's top is the tab's";
}

}  // namespace
}  // namespace cratel
