// The panel on a desktop of two screens side by side (1280 × 800 and 1024 × 768, tops level):
// it opens on the pointer's screen, keeps a saved place only while that lies on a screen, and
// docks to the second screen's edge.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "main/core/Prefs.h"
#include "panel/DockPrinters.h"
#include "panel/StandInPanel.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::waitFor;

// A loaded machine can take seconds to map a window.
constexpr int slowDesktop = 20000;

class TwoScreensTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(input.ok()); }

    void movePointer(QPoint p) {
        input.moveTo(p.x(), p.y());
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == p; }));
    }
    // Opens the panel as the shortcut does and waits until it shows at `topLeft` (Qt pixels).
    ::testing::AssertionResult opensAt(testing::StandInPanel& panel, QPoint topLeft) {
        panel.hide(false, true);
        panel.open();
        if (QTest::qWaitForWindowExposed(&panel.window, slowDesktop) &&
            waitFor([&] { return panel.window.geometry().topLeft() == topLeft; }))
            return ::testing::AssertionSuccess();
        const QPoint at = panel.window.geometry().topLeft();
        return ::testing::AssertionFailure() << "panel at " << at.x() << "," << at.y();
    }

    testing::TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, dir.path()};
    testing::FakeInput input;
};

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
    testing::StandInPanel panel(prefs);
    movePointer({1500, 300});
    // Centred on the second screen, a fifth of its height below its top.
    EXPECT_TRUE(opensAt(panel, {1792 - 350, 800 - 646}));
    testing::saveScreenshot("docking-second-screen");
    movePointer({100, 300});
    EXPECT_TRUE(opensAt(panel, {640 - 350, 160}));
}

TEST_F(TwoScreensTest, SavedPlaceCountsOnlyOnAScreen) {
    testing::StandInPanel panel(prefs);
    movePointer({100, 300});
    prefs.setPanelTopLeft(std::pair{1500.0, 600.0});
    EXPECT_TRUE(opensAt(panel, {1500, 200})) << "on the second screen";
    prefs.setPanelTopLeft(std::pair{1400.0, 20.0});
    EXPECT_TRUE(opensAt(panel, {640 - 350, 160})) << "below the shorter screen, where no screen is";
}

TEST_F(TwoScreensTest, DocksToTheSecondScreensEdgeAndOpensBesideIt) {
    testing::StandInPanel panel(prefs);
    movePointer({1500, 300});
    ASSERT_TRUE(opensAt(panel, {1442, 154}));
    movePointer({2300, 400});
    const DockRect frame = panel.panelFrame();
    panel.docking.panelDropped(panel.screens.pointer());
    ASSERT_TRUE(waitFor([&] { return !panel.window.isVisible() && panel.tab.isVisible(); }));
    EXPECT_EQ(prefs.dockEdge(), "right") << ::testing::PrintToString(frame);
    EXPECT_DOUBLE_EQ(prefs.dockX(), 1792);
    EXPECT_TRUE(waitFor([&] { return panel.tab.geometry() == QRect(2304 - 14, 352, 14, 96); }))
        << "tab at " << panel.tab.geometry().x() << "," << panel.tab.geometry().y();

    movePointer({100, 300});
    EXPECT_TRUE(opensAt(panel, {2304 - 722, 800 - 430})) << "beside the tab, not on the pointer's screen";
    testing::saveScreenshot("docking-second-screen-docked");
}

}  // namespace
}  // namespace cratel
