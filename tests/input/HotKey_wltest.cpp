// The global shortcut in a Wayland session: the grab and the raw key events are Xwayland's, so
// they fire while an X window (a DJ program under Wine) has the keyboard.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "main/input/HotKeyManager.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"

namespace cratel {
namespace {

using testing::waitFor;

TEST(WaylandHotKey, TheGrabAndDoubleTapsFireWhileAnX11WindowHasTheKeyboard) {
    ASSERT_TRUE(testing::desktop()->wayland());
    ASSERT_TRUE(x11::XConnection::isWaylandSession());
    x11::XConnection connection;
    x11::X11KeyGrabber grabber{connection};
    x11::X11RawKeyEvents raw{connection};
    HotKeyManager manager{grabber, raw};
    int fired = 0;
    manager.handler = [&] { ++fired; };
    testing::FakeInput input;
    QWidget window;  // an X window with the keyboard, as a DJ program's would be
    window.resize(300, 200);
    ASSERT_TRUE(testing::showActive(window));

    ASSERT_TRUE(manager.registerCombo(HotKeyCombo::defaultCombo()));
    EXPECT_FALSE(manager.registrationFailed.get());
    input.press("Alt_L");
    input.tap("space");
    input.release("Alt_L");
    EXPECT_TRUE(waitFor([&] { return fired == 1; })) << "the grab did not fire";

    ASSERT_TRUE(manager.registerCombo(HotKeyCombo(0, 0x800, "", true, false)));
    EXPECT_FALSE(manager.needsInputMonitoring.get());
    for (int i = 0; i < 2; ++i) {
        input.press("Alt_L");
        QTest::qWait(60);
        input.release("Alt_L");
        QTest::qWait(60);
    }
    EXPECT_TRUE(waitFor([&] { return fired == 2; })) << "the double tap did not fire";
}

}  // namespace
}  // namespace cratel
