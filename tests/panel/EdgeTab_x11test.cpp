// Docking on a real desktop: the panel dragged to an edge fades into the tab, the tab opens the
// panel when the pointer rests on it and moves along the edge when dragged, the window manager
// keeps it on every desktop above others, and it looks right on light and dark desktops.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "main/core/Prefs.h"
#include "main/panel/PanelDocking.h"
#include "main/panel/QtDockScreens.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/ui/Theme.h"
#include "panel/DockPrinters.h"
#include "tests/panel/DesktopPanel.h"

// After Qt: Xlib's macros break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace cratel {
namespace {

using testing::slowDesktop;
using testing::waitFor;

// Moves a real pointer over a 1280 by 800 screen and checks where the panel and its tab stand,
// which of the two is shown and what the preferences keep. Four tests go through start() and the
// fixture's controller; the other two build EdgeTabWindow directly and place it themselves. Window
// positions count down from the top, while dockY counts up from the bottom: a tab centred at y 250
// is stored as 550. The tab is 14 wide and 96 high, so its top lies 48 above that centre.
class EdgeTabDesktopTest : public testing::DesktopPanel {};

TEST_F(EdgeTabDesktopTest, PanelDraggedToTheLeftEdgeDocksAndRestingOnTheTabOpensIt) {
    start();
    ASSERT_TRUE(opensByShortcut());
    ASSERT_TRUE(shownAt(panel(), {640 - 350, 160})) << "free: centred a fifth down the screen";
    controller->field().setText("house");

    dragPanel({8, 30}, {3, 400});
    ASSERT_TRUE(waitFor([&] { return !panel().isVisible() && tab().isVisible(); }, slowDesktop));
    EXPECT_EQ(home.prefs().dockEdge(), "left");
    EXPECT_DOUBLE_EQ(home.prefs().dockY(), 400);
    EXPECT_DOUBLE_EQ(home.prefs().dockX(), 640);
    EXPECT_TRUE(shownAt(tab(), {0, 352}));
    EXPECT_EQ(controller->field().text(), "house") << "docking is no closing";
    QTest::qWait(500);
    EXPECT_FALSE(panel().isVisible()) << "the tab appeared under the resting pointer: no hover";
    testing::saveScreenshot("docking-tab-after-drop");

    // The pointer leaves first and comes back, because one that was there when the tab appeared
    // does not open the panel.
    movePointer({200, 400});
    movePointer({5, 420});
    ASSERT_TRUE(waitFor([&] { return panel().isVisible(); }, slowDesktop));
    EXPECT_TRUE(controller->openedFromTab());
    EXPECT_FALSE(controller->visibility().userInteracted());
    EXPECT_FALSE(tab().isVisible());
    // The field's centre is 30 below the panel's top, so a tab centred at 400 puts the panel at
    // 370; 22 is the tab's 14 and a gap of 8.
    EXPECT_TRUE(shownAt(panel(), {22, 800 - 430})) << "beside the tab, the field level with its centre";
    testing::saveScreenshot("docking-opened-from-tab");

    // The panel covers x 22 to 722, so 900 is outside it. It closes because nothing was typed or
    // clicked; after input it stays, as the Hebrew test checks.
    movePointer({900, 700});
    EXPECT_TRUE(waitFor([&] { return !panel().isVisible(); })) << "the pointer wandered off";
    EXPECT_TRUE(tab().isVisible());
    EXPECT_TRUE(controller->field().text().isEmpty()) << "an ordinary closing";
}

TEST_F(EdgeTabDesktopTest, PanelDraggedAwayFromTheEdgeUndocksAndOpensWhereItWasLeft) {
    home.prefs().setDockEdge("right");
    start();
    ASSERT_TRUE(waitFor([&] { return tab().isVisible(); }));
    ASSERT_TRUE(opensByShortcut());
    // The mirror image of the left edge: 722 is the panel's 700 plus the same 22. With no dockY
    // set, the height comes out as for 400, half the screen.
    ASSERT_TRUE(shownAt(panel(), {1280 - 722, 800 - 430}));
    EXPECT_FALSE(tab().isVisible());

    dragPanel({8, 30}, {300, 200});
    ASSERT_TRUE(waitFor([&] { return home.prefs().panelTopLeft().has_value(); }));
    const QPoint left = panel().geometry().topLeft();
    EXPECT_EQ(home.prefs().dockEdge(), std::nullopt);
    QTest::qWait(300);
    EXPECT_TRUE(panel().isVisible()) << "it stays open where it was dropped";
    EXPECT_FALSE(tab().isVisible());
    const DockPoint stored = QtDockScreens::toDock(left);
    EXPECT_EQ(home.prefs().panelTopLeft(), std::make_pair(stored.x, stored.y));

    // An undocked panel leaves no tab behind when it hides, and the next opening must use the
    // stored place and not the centred one.
    controller->visibility().hide(false, true);
    EXPECT_FALSE(tab().isVisible());
    ASSERT_TRUE(opensByShortcut());
    EXPECT_TRUE(shownAt(panel(), left));
}

TEST_F(EdgeTabDesktopTest, DraggingTheTabMovesItAlongTheEdgeAndAClickOpens) {
    home.prefs().setDockEdge("right");
    home.prefs().setDockY(400);
    start();
    ASSERT_TRUE(shownAt(tab(), {1266, 352}));

    // The middle of the tab, 1266 + 7. The pointer then goes from 400 to 250 and the tab with it,
    // by 150: its top moves from 352 to 202.
    movePointer({1273, 400});
    input.pressButton();
    for (int y : {396, 380, 340, 300, 250}) movePointer({1273, y});
    input.releaseButton();
    EXPECT_TRUE(shownAt(tab(), {1266, 202}));
    EXPECT_DOUBLE_EQ(home.prefs().dockY(), 550);
    QTest::qWait(400);
    EXPECT_FALSE(panel().isVisible()) << "a drag is not a click";

    // The tab's centre is now at 250, so the panel opens at 250 - 30 = 220.
    input.click(1273, 250);
    ASSERT_TRUE(waitFor([&] { return panel().isVisible(); }, slowDesktop));
    EXPECT_TRUE(shownAt(panel(), {1280 - 722, 800 - 580}));
}

// The docked panel opened from its tab in Hebrew, with rows, in either look.
TEST_F(EdgeTabDesktopTest, TabOpenedPanelInHebrew) {
    Prefs& prefs = home.prefs();
    prefs.language = "he";
    prefs.setDockEdge("right");
    prefs.setDockY(600);
    for (const char* look : {"light", "dark"}) {
        prefs.appearance = look;
        start();
        ASSERT_TRUE(shownAt(tab(), {1266, 152}));
        movePointer({1000, 150});
        movePointer({1273, 160});
        ASSERT_TRUE(waitFor([&] { return panel().isVisible() && panel().isActiveWindow(); }, slowDesktop));
        for (const char* key : {"h", "o", "u", "s", "e"}) input.tap(key);
        ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 2; }));
        EXPECT_TRUE(controller->visibility().userInteracted()) << "typing ends the pointer watch";
        // Far outside the panel: the untouched panel in the first test closes on such a move,
        // while this one must not, having been typed in.
        movePointer({200, 700});
        QTest::qWait(1000);
        EXPECT_TRUE(panel().isVisible());
        testing::saveScreenshot(QString("docking-opened-he-") + look);
        // Drops this look's panel and tab before start() runs again for the next.
        controller.reset();
    }
}

// A window property as the window manager keeps it: a list of 32-bit items.
std::vector<unsigned long> property(QWidget& window, const char* name) {
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Reads at most 64 items and leaves the property in place. A property that is not set yields
    // format 0, so the result is an empty list, which callers can wait for.
    XGetWindowProperty(dpy, window.winId(), XInternAtom(dpy, name, False), 0, 64, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    std::vector<unsigned long> items;
    // Xlib hands 32-bit items over as longs, sign-extended.
    for (unsigned long i = 0; data && format == 32 && i < count; ++i)
        items.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
    if (data) XFree(data);
    return items;
}

std::vector<std::string> windowStates(QWidget& window) {
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    std::vector<std::string> names;
    for (unsigned long atom : property(window, "_NET_WM_STATE")) {
        char* name = XGetAtomName(dpy, atom);
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

TEST_F(EdgeTabDesktopTest, TabIsOnEveryDesktopAboveOthersAndOutOfTheTaskbar) {
    EdgeTabWindow tab(home.prefs());
    for (int round = 0; round < 2; ++round) {  // the manager drops the states when a window hides
        tab.place(Edge::left, 400, QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry()));
        ASSERT_TRUE(shownAt(tab, {0, 352}));
        EXPECT_TRUE(waitFor([&] {
            const auto states = windowStates(tab);
            for (const char* wanted :
                 {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
                if (std::find(states.begin(), states.end(), wanted) == states.end()) return false;
            return true;
        })) << round << ": " << ::testing::PrintToString(windowStates(tab));
        // All bits set is the window managers' convention for every desktop; the mask in
        // property() makes the sign-extended long equal to it.
        EXPECT_EQ(property(tab, "_NET_WM_DESKTOP"), std::vector<unsigned long>{0xFFFFFFFF}) << "every desktop";
        EXPECT_FALSE(tab.isActiveWindow());
        // Our own states are on the window before the manager has taken it; hidden before
        // then, the manager would still map it and keep them.
        ASSERT_TRUE(waitFor([&] { return property(tab, "WM_STATE") == std::vector<unsigned long>{1, 0}; }))
            << ::testing::PrintToString(property(tab, "WM_STATE"));
        // The second round must see states that were set anew, so the first waits until the old
        // ones are gone.
        tab.hideTab();
        ASSERT_TRUE(waitFor([&] { return windowStates(tab).empty(); }));
    }
}

// The root window's colour, as a desktop's wallpaper.
void paintDesktop(const QColor& color) {
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    // The alpha byte is cut off, leaving 0xRRGGBB as the pixel value, which fits a true-colour
    // screen of 8 bits a channel.
    XSetWindowBackground(dpy, DefaultRootWindow(dpy), color.rgb() & 0xFFFFFF);
    // A new background is not painted by itself: clearing does that, and the sync waits until the
    // server is done.
    XClearWindow(dpy, DefaultRootWindow(dpy));
    XSync(dpy, False);
}

// Both edges on a plain desktop of each look, with close-ups of the tabs. The tab's own colours
// are the same in either look.
TEST_F(EdgeTabDesktopTest, TabOnBothEdgesInLightAndDark) {
    for (const char* look : {"light", "dark"}) {
        paintDesktop(Theme::palette(std::string(look) == "dark" ? Appearance::dark : Appearance::light)
                         .color(QPalette::Window));
        EdgeTabWindow left(home.prefs()), right(home.prefs());
        const DockRect screen = QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry());
        left.place(Edge::left, 400, screen);
        right.place(Edge::right, 400, screen);
        ASSERT_TRUE(shownAt(left, {0, 352}));
        ASSERT_TRUE(shownAt(right, {1266, 352}));
        const QString name = QString("docking-tabs-") + look;
        const QString path = testing::saveScreenshot(name);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QString folder = QFileInfo(path).absolutePath();
        // Each strip is 40 by 160 from y 320, so the tab's 352 to 447 sits in it with 32 to spare
        // above and below, and is enlarged four times.
        for (const auto& [x, side] : {std::pair{0, "left"}, std::pair{1280 - 40, "right"}})
            shot.copy(x, 320, 40, 160).scaled(160, 640).save(folder + "/" + name + "-" + side + "-zoom.png");
        // Read from the shot, well away from both tabs, so corner pixels are compared with what
        // the screen really shows rather than with the palette's colour.
        const QColor desktopColor = shot.pixelColor(640, 100);
        EXPECT_GT(shot.pixelColor(7, 420).saturation(), 120) << "the tab's gradient, not the desktop";
        EXPECT_EQ(shot.pixelColor(13, 352), desktopColor) << "left tab rounded towards the screen";
        EXPECT_EQ(shot.pixelColor(1266, 447), desktopColor) << "right tab rounded towards the screen";
        // The rounded corners show the desktop or the tab, never a dark fringe.
        for (int x = 7; x < 14; ++x)
            for (int y : {352, 353, 354, 445, 446, 447}) {
                // A smoothed edge pixel may be a mix, yet must stay strongly coloured; a grey or
                // black one has low saturation and fails.
                const QColor c = shot.pixelColor(x, y);
                EXPECT_TRUE(c == desktopColor || c.saturation() > 100) << x << "," << y << " " << qPrintable(c.name());
            }
    }
}

}  // namespace
}  // namespace cratel
