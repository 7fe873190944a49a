// The edge tab on Qt's offscreen platform: where it is placed, how it looks, and what hovering,
// clicking and dragging it do. Hover delays run on a hand-moved clock.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "main/panel/EdgeTabView.h"
#include "main/panel/EdgeTabWindow.h"
#include "main/panel/QtDockScreens.h"
#include "main/ui/Theme.h"
#include "panel/DockPrinters.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

// The fixture puts a hand-moved queue in place of the main one, so hover delays pass only inside
// wait(). Pointer events go straight to the tab's view, and what the tab reports is collected in
// hovers and moves.
class EdgeTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main queue is global, so the old one is kept and put back in TearDown; otherwise it
        // would still point at this fixture's queue after the fixture is gone.
        previousQueue = &dispatch::mainQueue();
        dispatch::setMainQueue(&queue);
        // A tab that appears under the pointer ignores hovering at first, so the pointer is parked
        // away from both edges.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        tab.onHover = [this] { ++hovers; };
        tab.onMoved = [this](double y) { moves.push_back(y); };
    }
    void TearDown() override { dispatch::setMainQueue(previousQueue); }

    static DockRect screenFrame() { return QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry()); }
    // Moving the clock alone runs nothing; the queue then has to run what has become due.
    void wait(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        queue.runUntilIdle();
    }
    // Sends only the event, at the centre of the 14 by 96 tab. The real cursor stays where it was,
    // and tests that depend on its place set it themselves.
    void enter() {
        const QPointF local(7, 48);
        QEnterEvent event(local, local, tab.tabView().mapToGlobal(local));
        QCoreApplication::sendEvent(&tab.tabView(), &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&tab.tabView(), &event);
    }

    testing::IsolatedHome home;  // the tab's look reads the settings
    dispatch::ManualClock clock;
    dispatch::ManualQueue queue{"main", clock};
    dispatch::Queue* previousQueue = nullptr;
    EdgeTabWindow tab{home.prefs()};
    int hovers = 0;
    std::vector<double> moves;
};

TEST_F(EdgeTabTest, PlacedAgainstEitherEdgeAboveOtherWindowsWithoutFocus) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        Edge edge;
        double y;
        QRect expected;
    };
    // QRect::bottom() is the last row inside, so bottom() + 1 is docking y 0. A centre at 400 puts
    // the tab's top at 400 + 48 = 448 above that; a centre of 50 is first raised to 96, which
    // gives 144.
    const Case cases[] = {
        {Edge::left, 400, QRect(screen.left(), screen.bottom() + 1 - 448, 14, 96)},
        {Edge::right, 400, QRect(screen.right() + 1 - 14, screen.bottom() + 1 - 448, 14, 96)},
        {Edge::left, 50, QRect(screen.left(), screen.bottom() + 1 - 144, 14, 96)},  // centre at min y + 96
    };
    for (const Case& c : cases) {
        tab.place(c.edge, c.y, screenFrame());
        EXPECT_TRUE(tab.isVisible());
        EXPECT_EQ(tab.geometry(), c.expected) << c.y;
        EXPECT_EQ(tab.frame(), DockGeometry::tabFrame(c.edge, c.y, screenFrame()));
        EXPECT_EQ(tab.tabView().side(), c.edge);
    }
    EXPECT_TRUE(tab.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(tab.windowFlags() & Qt::WindowStaysOnTopHint);
    tab.hideTab();
    EXPECT_FALSE(tab.isVisible());
}

TEST_F(EdgeTabTest, HoverOpensOnlyAfterTheDelayWithNoButtonHeld) {
    struct Case {
        const char* what;
        double dwell;
        bool buttonHeld;
        int hovers;
    };
    const Case cases[] = {
        {"0.1 s and away", 0.1, false, 0},
        {"0.2 s", 0.2, false, 1},
        {"0.2 s with a button held", 0.2, true, 0},
    };
    tab.place(Edge::left, 400, screenFrame());
    for (const Case& c : cases) {
        hovers = 0;
        tab.tabView().mouseButtonsDown = [&] { return c.buttonHeld; };
        enter();
        EXPECT_TRUE(tab.tabView().hovering());
        wait(c.dwell);
        leave();
        // Waits well past the delay after the pointer has left, so a hover that leaving failed to
        // cancel would show up in the count.
        wait(1);
        EXPECT_EQ(hovers, c.hovers) << c.what;
        EXPECT_FALSE(tab.tabView().hovering());
    }
}

TEST_F(EdgeTabTest, HoverPendingWhenTheTabLeavesTheScreenOpensNothing) {
    tab.place(Edge::left, 400, screenFrame());
    enter();
    // Hiding sends no leave event here, so the tab itself has to drop the pending hover.
    tab.hideTab();
    wait(1);
    EXPECT_EQ(hovers, 0);
}

TEST_F(EdgeTabTest, TabAppearingUnderTheRestingPointerWaitsForItToComeBack) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The tab covers 352 to 448 above the screen's bottom, so the pointer at 400 is already on it
    // when it appears.
    QCursor::setPos(screen.left() + 5, screen.bottom() + 1 - 400);
    tab.place(Edge::left, 400, screenFrame());
    enter();
    wait(1);
    EXPECT_EQ(hovers, 0);
    leave();  // as releasing a grab reports, with the pointer still on the tab
    enter();
    wait(1);
    EXPECT_EQ(hovers, 0);
    // A leave counts only when the cursor is really off the tab. Once it has been away, the next
    // entry, at 410 and so still within the tab, opens as usual.
    QCursor::setPos(screen.center());
    leave();
    QCursor::setPos(screen.left() + 5, screen.bottom() + 1 - 410);
    enter();
    wait(1);
    EXPECT_EQ(hovers, 1);
}

// A press turns into a drag once it has moved 4 pixels vertically. Anything less is a click and
// reports through onHover, as does sideways movement, since the tab slides only along its edge.
TEST_F(EdgeTabTest, ShortPressOpensLongerVerticalPressDragsAlongTheEdge) {
    struct Case {
        const char* what;
        QPoint move;  // Qt pixels, y down
        int hovers;
        bool moved;
    };
    const Case cases[] = {
        {"3 down", {0, 3}, 1, false},
        {"4 down", {0, 4}, 0, true},
        {"4 up", {0, -4}, 0, true},
        {"20 sideways", {20, 0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tab.place(Edge::right, 400, screenFrame());
        hovers = 0;
        moves.clear();
        const QPoint start(7, 48);
        QTest::mousePress(&tab.tabView(), Qt::LeftButton, {}, start);
        QTest::mouseMove(&tab.tabView(), start + c.move);
        QTest::mouseRelease(&tab.tabView(), Qt::LeftButton, {}, start + c.move);
        EXPECT_EQ(hovers, c.hovers);
        ASSERT_EQ(moves.size(), c.moved ? 1u : 0u);
        if (!c.moved) continue;
        // Qt counts y downwards and the docking space upwards, hence the minus: 4 down gives 396
        // and 4 up gives 404.
        const double centre = 400 - c.move.y();  // the pointer was at the tab's centre
        EXPECT_DOUBLE_EQ(moves[0], centre);
        EXPECT_DOUBLE_EQ(tab.frame().midY(), centre);
        // For an even height QRect::center() rounds to the row above the middle, so 1 is added to
        // reach the true centre line, 48 below the tab's top.
        EXPECT_EQ(tab.geometry().center().y() + 1, screenFrame().maxY() - centre);
        EXPECT_DOUBLE_EQ(tab.frame().minX(), screenFrame().maxX() - 14) << "stays against the edge";
    }
}

TEST_F(EdgeTabTest, DraggedTabKeepsFourPixelsFromTheScreensEnds) {
    tab.place(Edge::left, 400, screenFrame());
    QTest::mousePress(&tab.tabView(), Qt::LeftButton, {}, QPoint(7, 48));
    QTest::mouseMove(&tab.tabView(), QPoint(7, -2000));
    EXPECT_EQ(tab.geometry().top(), QGuiApplication::primaryScreen()->geometry().top() + 4);
    // The first move shifted the tab, so the target is converted from screen coordinates; a fixed
    // local point would depend on where the tab is now.
    QTest::mouseMove(&tab.tabView(), tab.tabView().mapFromGlobal(QPoint(7, 5000)));
    EXPECT_EQ(tab.geometry().bottom(), QGuiApplication::primaryScreen()->geometry().bottom() - 4);
    QTest::mouseRelease(&tab.tabView(), Qt::LeftButton);
    EXPECT_EQ(hovers, 0);
}

// Colour of a pixel, compared loosely: the picture is antialiased.
::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 14) {
    // Each channel, alpha included, may differ by up to the tolerance; the first one beyond it
    // fails the check and names both colours.
    for (int d : {actual.red() - expected.red(), actual.green() - expected.green(), actual.blue() - expected.blue(),
                  actual.alpha() - expected.alpha()})
        if (std::abs(d) > tolerance)
            return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                                 << expected.name(QColor::HexArgb).toStdString();
    return ::testing::AssertionSuccess();
}

TEST_F(EdgeTabTest, DrawnAsAGradientRoundedTowardsTheScreenWithAGrip) {
    struct Case {
        Edge edge;
        bool hovering;
        const char* picture;
    };
    const Case cases[] = {
        {Edge::left, false, "edge-tab-left"},
        {Edge::right, false, "edge-tab-right"},
        {Edge::right, true, "edge-tab-right-hovered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        tab.place(c.edge, 400, screenFrame());
        // The tab is reused between cases, so the hover state is set both ways and never carried
        // over from the case before.
        if (c.hovering) enter();
        else leave();
        testing::saveScreenshot(tab, c.picture);
        const QImage image = tab.grab().toImage();
        // Hovering makes the tab opaque; at rest it is drawn at 217 of 255, about 85 %.
        const int alpha = c.hovering ? 255 : 217;
        // Columns run from 0 to 13. A left tab faces the screen with column 13 and a right tab
        // with column 0; that side has the transparent rounded corners, and the other lies square
        // against the edge.
        const int inner = c.edge == Edge::left ? 13 : 0;  // the column facing into the screen
        const int outer = 13 - inner;
        for (int y : {0, 95}) {
            EXPECT_EQ(image.pixelColor(inner, y).alpha(), 0) << "rounded corner at y " << y;
            EXPECT_GE(image.pixelColor(outer, y).alpha(), alpha - 14) << "square corner at y " << y;
        }
        QColor bottom = Theme::accent(), top = Theme::accent2();
        bottom.setAlpha(alpha);
        top.setAlpha(alpha);
        // Sampled one row in from each end, where the gradient has already moved a little from its
        // end colours, hence the wider tolerance of 20.
        EXPECT_TRUE(near(image.pixelColor(7, 94), bottom, 20));
        EXPECT_TRUE(near(image.pixelColor(7, 1), top, 20));
        const QColor grip = image.pixelColor(7, 48), between = image.pixelColor(7, 51);
        // The grip at row 48 must be darker than the gap at row 51 by more than 60, summed over
        // red, green and blue.
        EXPECT_LT(grip.red() + grip.green() + grip.blue() + 60, between.red() + between.green() + between.blue());
        wait(1);
    }
}

}  // namespace
}  // namespace cratel
