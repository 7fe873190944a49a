// The panel on a desktop of two screens side by side (1280 × 800 and 1024 × 768, tops level):
// it opens on the pointer's screen, keeps a saved place only while that lies on a screen, and
// docks to the second screen's edge.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "main/core/Prefs.h"
#include "main/panel/QtDockScreens.h"
#include "panel/DockPrinters.h"
#include "tests/panel/DesktopPanel.h"

namespace cratel {
namespace {

using testing::slowDesktop;
using testing::waitFor;

class TwoScreensTest : public testing::DesktopPanel {};

TEST_F(TwoScreensTest, ScreensLieSideBySideInTheDockingSpace) {
    QtDockScreens screens;
    const std::vector<DockScreen> expected{
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}},
        {{1280, 32, 1024, 768}, {1280, 32, 1024, 768}},
    };
    EXPECT_EQ(screens.screens(), expected);
    EXPECT_EQ(screens.mainScreen(), expected[0]);
    movePointer({1500, 10});
    EXPECT_EQ(screens.pointer(), (DockPoint{1500, 790}));
}

TEST_F(TwoScreensTest, FreePanelOpensOnThePointersScreen) {
    start();
    EXPECT_DOUBLE_EQ(home.prefs().dockX(), 640) << "dockX's default: the primary screen's centre";
    movePointer({1500, 300});
    ASSERT_TRUE(opensByShortcut());
    // Centred on the second screen, a fifth of its height below its top.
    EXPECT_TRUE(shownAt(panel(), {1792 - 350, 800 - 646}));
    testing::saveScreenshot("docking-second-screen");
    movePointer({100, 300});
    ASSERT_TRUE(opensByShortcut());
    EXPECT_TRUE(shownAt(panel(), {640 - 350, 160}));
}

TEST_F(TwoScreensTest, SavedPlaceCountsOnlyOnAScreen) {
    start();
    movePointer({100, 300});
    home.prefs().setPanelTopLeft(std::pair{1500.0, 600.0});
    ASSERT_TRUE(opensByShortcut());
    EXPECT_TRUE(shownAt(panel(), {1500, 200})) << "on the second screen";
    home.prefs().setPanelTopLeft(std::pair{1400.0, 20.0});
    ASSERT_TRUE(opensByShortcut());
    EXPECT_TRUE(shownAt(panel(), {640 - 350, 160})) << "below the shorter screen, where no screen is";
}

TEST_F(TwoScreensTest, DocksToTheSecondScreensEdgeAndOpensBesideIt) {
    start();
    movePointer({1500, 300});
    ASSERT_TRUE(opensByShortcut());
    ASSERT_TRUE(shownAt(panel(), {1442, 154}));
    dragPanel({8, 30}, {2300, 400});
    ASSERT_TRUE(waitFor([&] { return !panel().isVisible() && tab().isVisible(); }, slowDesktop));
    EXPECT_EQ(home.prefs().dockEdge(), "right");
    EXPECT_DOUBLE_EQ(home.prefs().dockX(), 1792);
    EXPECT_TRUE(shownAt(tab(), {2304 - 14, 352}));
    testing::saveScreenshot("docking-second-screen-tab");

    movePointer({100, 300});
    ASSERT_TRUE(opensByShortcut());
    EXPECT_TRUE(shownAt(panel(), {2304 - 722, 800 - 430})) << "beside the tab, not on the pointer's screen";
    testing::saveScreenshot("docking-second-screen-docked");
}

}  // namespace
}  // namespace cratel
