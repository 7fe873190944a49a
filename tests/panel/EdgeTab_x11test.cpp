// Docking on a real desktop: the tab appears where the panel was dropped, opens the panel when
// the pointer rests on it, moves along the edge when dragged, and looks right on light and dark
// desktops.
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
#include "main/ui/Theme.h"
#include "panel/DockPrinters.h"
#include "panel/StandInPanel.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"

// After Qt: Xlib's macros break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace cratel {
namespace {

using testing::waitFor;

// A loaded machine can take seconds to map a window.
constexpr int slowDesktop = 20000;

class EdgeTabDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(input.ok()); }

    void movePointer(QPoint p) {
        input.moveTo(p.x(), p.y());
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == p; })) << "pointer at " << QCursor::pos().x() << ","
                                                                   << QCursor::pos().y();
    }
    // The tab shows at `expected` (Qt pixels) once the window manager has placed it.
    static ::testing::AssertionResult tabAt(EdgeTabWindow& tab, const QRect& expected) {
        if (!QTest::qWaitForWindowExposed(&tab, slowDesktop)) return ::testing::AssertionFailure() << "tab not shown";
        if (waitFor([&] { return tab.geometry() == expected; })) return ::testing::AssertionSuccess();
        const QRect g = tab.geometry();
        return ::testing::AssertionFailure() << "tab at " << g.x() << "," << g.y() << " " << g.width() << "x"
                                             << g.height();
    }

    testing::TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, dir.path()};
    testing::FakeInput input;
};

TEST_F(EdgeTabDesktopTest, DroppedAtTheEdgeThenOpenedByRestingOnTheTab) {
    testing::StandInPanel panel(prefs);
    panel.setPanelTopLeft({300, 600});
    panel.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.window, slowDesktop));

    movePointer({3, 400});
    panel.docking.panelDropped(panel.screens.pointer());
    ASSERT_TRUE(waitFor([&] { return !panel.window.isVisible() && panel.tab.isVisible(); }));
    EXPECT_EQ(prefs.dockEdge(), "left");
    EXPECT_DOUBLE_EQ(prefs.dockY(), 400);
    EXPECT_TRUE(tabAt(panel.tab, QRect(0, 352, 14, 96)));
    QTest::qWait(500);
    EXPECT_FALSE(panel.window.isVisible()) << "the tab appeared under the resting pointer: no hover";
    testing::saveScreenshot("docking-tab-after-drop");

    movePointer({200, 400});
    movePointer({5, 420});
    ASSERT_TRUE(waitFor([&] { return panel.window.isVisible(); }));
    EXPECT_TRUE(panel.docking.openedFromTab());
    EXPECT_FALSE(panel.tab.isVisible());
    EXPECT_TRUE(waitFor([&] { return panel.window.geometry().topLeft() == QPoint(22, 800 - 430); }))
        << "panel at " << panel.window.geometry().x() << "," << panel.window.geometry().y();
    testing::saveScreenshot("docking-opened-from-tab");

    movePointer({900, 700});
    EXPECT_TRUE(waitFor([&] { return !panel.window.isVisible(); })) << "the pointer wandered off";
    EXPECT_TRUE(panel.tab.isVisible());
}

TEST_F(EdgeTabDesktopTest, DraggingTheTabMovesItAlongTheEdgeAndAClickOpens) {
    prefs.setDockEdge("right");
    prefs.setDockY(400);
    testing::StandInPanel panel(prefs);
    ASSERT_TRUE(tabAt(panel.tab, QRect(1266, 352, 14, 96)));

    movePointer({1273, 400});
    input.pressButton();
    for (int y : {396, 380, 340, 300, 250}) movePointer({1273, y});
    input.releaseButton();
    EXPECT_TRUE(tabAt(panel.tab, QRect(1266, 202, 14, 96)));
    EXPECT_DOUBLE_EQ(prefs.dockY(), 550);
    QTest::qWait(400);
    EXPECT_FALSE(panel.window.isVisible()) << "a drag is not a click";

    input.click(1273, 250);
    ASSERT_TRUE(waitFor([&] { return panel.window.isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return panel.window.geometry().topLeft() == QPoint(1280 - 722, 800 - 580); }));
}

// A window property as the window manager keeps it: a list of 32-bit items.
std::vector<unsigned long> property(QWidget& window, const char* name) {
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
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
    EdgeTabWindow tab;
    for (int round = 0; round < 2; ++round) {  // the manager drops the states when a window hides
        tab.place(Edge::left, 400, QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry()));
        ASSERT_TRUE(tabAt(tab, QRect(0, 352, 14, 96)));
        EXPECT_TRUE(waitFor([&] {
            const auto states = windowStates(tab);
            for (const char* wanted :
                 {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
                if (std::find(states.begin(), states.end(), wanted) == states.end()) return false;
            return true;
        })) << round << ": " << ::testing::PrintToString(windowStates(tab));
        EXPECT_EQ(property(tab, "_NET_WM_DESKTOP"), std::vector<unsigned long>{0xFFFFFFFF}) << "every desktop";
        EXPECT_FALSE(tab.isActiveWindow());
        tab.orderOut();
        ASSERT_TRUE(waitFor([&] { return windowStates(tab).empty(); }));
    }
}

// The root window's colour, as a desktop's wallpaper.
void paintDesktop(const QColor& color) {
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    XSetWindowBackground(dpy, DefaultRootWindow(dpy), color.rgb() & 0xFFFFFF);
    XClearWindow(dpy, DefaultRootWindow(dpy));
    XSync(dpy, False);
}

// Both edges on a plain desktop of each look, with close-ups of the tabs. The tab's own colours
// are the same in either look.
TEST_F(EdgeTabDesktopTest, TabOnBothEdgesInLightAndDark) {
    for (const char* look : {"light", "dark"}) {
        paintDesktop(Theme::palette(std::string(look) == "dark" ? Appearance::dark : Appearance::light)
                         .color(QPalette::Window));
        EdgeTabWindow left, right;
        const DockRect screen = QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry());
        left.place(Edge::left, 400, screen);
        right.place(Edge::right, 400, screen);
        ASSERT_TRUE(tabAt(left, QRect(0, 352, 14, 96)));
        ASSERT_TRUE(tabAt(right, QRect(1266, 352, 14, 96)));
        const QString name = QString("docking-tabs-") + look;
        const QString path = testing::saveScreenshot(name);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QString folder = QFileInfo(path).absolutePath();
        for (const auto& [x, side] : {std::pair{0, "left"}, std::pair{1280 - 40, "right"}})
            shot.copy(x, 320, 40, 160).scaled(160, 640).save(folder + "/" + name + "-" + side + "-zoom.png");
        const QColor desktopColor = shot.pixelColor(640, 100);
        EXPECT_GT(shot.pixelColor(7, 420).saturation(), 120) << "the tab's gradient, not the desktop";
        EXPECT_EQ(shot.pixelColor(13, 352), desktopColor) << "left tab rounded towards the screen";
        EXPECT_EQ(shot.pixelColor(1266, 447), desktopColor) << "right tab rounded towards the screen";
        // The rounded corners show the desktop or the tab, never a dark fringe.
        for (int x = 7; x < 14; ++x)
            for (int y : {352, 353, 354, 445, 446, 447}) {
                const QColor c = shot.pixelColor(x, y);
                EXPECT_TRUE(c == desktopColor || c.saturation() > 100) << x << "," << y << " " << qPrintable(c.name());
            }
    }
}

}  // namespace
}  // namespace cratel
