// The global shortcut on a real X server, driven by real key events from XTest: grabs, a grab
// another program holds, raw key events for taps and chords, and the keymap it all rests on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "main/input/HotKeyManager.h"
#include "platform/x11/Keymap.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib's event-type macros would replace QEvent's names below.
#undef KeyPress
#undef KeyRelease

namespace cratel {
namespace {

using testing::waitFor;

const HotKeyCombo optionTwice(0, 0x800, "", true, false);
const HotKeyCombo controlOption(0, 0x1800, "", false, true);

// The grabber and the raw events share one connection, declared first so that it outlives both.
// Key presses are sent through the fake input and reach the manager by way of the server, as a
// real keyboard's would.
class HotKeyX11 : public ::testing::Test {
protected:
    x11::XConnection connection;
    x11::X11KeyGrabber grabber{connection};
    x11::X11RawKeyEvents raw{connection};
    HotKeyManager manager{grabber, raw};
    testing::FakeInput input;
    int fired = 0;

    void SetUp() override {
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(input.ok());
        manager.handler = [this] { ++fired; };
    }
    // Lets the server and the event loop deliver everything sent so far.
    void settle(int ms = 100) { QTest::qWait(ms); }
    // Presses in order, releases in reverse: Alt, space, wait, space, Alt. It returns right after
    // the last release, so the caller still has to settle or wait before counting.
    void hold(const std::vector<std::string>& keys, int ms) {
        for (const auto& k : keys) input.press(k);
        settle(ms);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) input.release(*it);
    }
    int keycodeOf(KeySym sym) { return XKeysymToKeycode(connection.display(), sym); }
};

TEST_F(HotKeyX11, OptionSpaceHeldForASecondFiresOnce) {
    ASSERT_TRUE(manager.registerCombo(HotKeyCombo::defaultCombo()));
    hold({"Alt_L", "space"}, 1000);
    // A count that must not grow is checked after settle(): waitFor() would return at the first
    // firing and miss a second from auto-repeat.
    settle();
    EXPECT_EQ(fired, 1) << "auto-repeat of a held key is one press";
    hold({"Alt_L", "space"}, 50);
    EXPECT_TRUE(waitFor([&] { return fired == 2; })) << "the next press fires again";
    hold({"space"}, 50);
    hold({"Control_L", "Alt_L", "space"}, 50);
    settle();
    EXPECT_EQ(fired, 2) << "other modifiers make another combination";
    manager.unregister();
    hold({"Alt_L", "space"}, 50);
    settle();
    EXPECT_EQ(fired, 2) << "released";
}

TEST_F(HotKeyX11, LocksDoNotStopACombinationAndKeysAreFoundByPosition) {
    struct Case {
        const char* name;
        HotKeyCombo combo;
        std::vector<std::string> locks;  // tapped on before and off after
        std::vector<std::string> keys;   // by symbol; empty: press `keycode`
        int keycode = 0;
    } cases[] = {
        {"option+Space with Caps Lock on", HotKeyCombo::defaultCombo(), {"Caps_Lock"}, {"Alt_L", "space"}},
        {"command+shift+K with Num Lock on", HotKeyCombo(40, 0x300, "K", false, false), {"Num_Lock"},
         {"Super_L", "Shift_L", "k"}},
        {"control+Return with both locks", HotKeyCombo(36, 0x1000, "↩", false, false), {"Caps_Lock", "Num_Lock"},
         {"Control_R", "Return"}},
        {"F13 alone, a key with no symbol in this keymap", HotKeyCombo(105, 0, "F13", false, false), {}, {}, 191},
    };
    // The locks go on after the registration, so the grab has to cover the states with Caps Lock
    // and Num Lock on from the start. F13 has no symbol to press by, so stored code 105 is checked
    // with X key code 191 directly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fired = 0;
        ASSERT_TRUE(manager.registerCombo(c.combo));
        for (const auto& l : c.locks) input.tap(l);
        if (c.keys.empty()) {
            input.pressCode(c.keycode);
            input.releaseCode(c.keycode);
        } else {
            hold(c.keys, 50);
        }
        EXPECT_TRUE(waitFor([&] { return fired == 1; }));
        // Locks are toggles, so the same taps turn them off again. The check above does not end
        // the test on failure, which lets this run and keeps the next case free of leftover locks.
        for (const auto& l : c.locks) input.tap(l);
        manager.unregister();
    }
}

// A second client holding one variant of the grab is enough to refuse the whole combination.
TEST_F(HotKeyX11, ACombinationAnotherProgramHoldsIsRefusedUntilItLetsGo) {
    // Another connection counts as another client to the server; a client's own grabs never
    // conflict with each other.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const int space = XKeysymToKeycode(other, XK_space);
    const Window root = DefaultRootWindow(other);
    // Mod1 is Alt and Mod2 Num Lock, so only the combination with Num Lock on is taken and the
    // plain one stays free.
    XGrabKey(other, space, Mod1Mask | Mod2Mask, root, True, GrabModeAsync, GrabModeAsync);
    // Without the sync the grab could still sit in Xlib's buffer when the manager registers, and
    // nothing would be refused.
    XSync(other, False);

    EXPECT_FALSE(manager.registerCombo(HotKeyCombo::defaultCombo()));
    EXPECT_TRUE(manager.registrationFailed.get());
    // The variants that were granted were given back: a third client can take the plain one.
    Display* third = XOpenDisplay(nullptr);
    // An Xlib error handler is a plain function pointer, so the lambda cannot capture; a static
    // carries the result, and it is reset because it survives a repeated run.
    static bool refused;
    refused = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        refused = refused || e->error_code == BadAccess;
        return 0;
    });
    XGrabKey(third, space, Mod1Mask, DefaultRootWindow(third), True, GrabModeAsync, GrabModeAsync);
    // A refusal arrives as an asynchronous error; the sync brings it in while this handler is
    // still installed.
    XSync(third, False);
    XSetErrorHandler(previous);
    EXPECT_FALSE(refused) << "a refused registration must leave nothing grabbed";
    // Closing the connection releases the third client's grab, which would otherwise refuse the
    // registration further down.
    XCloseDisplay(third);

    hold({"Alt_L", "space"}, 50);
    settle();
    EXPECT_EQ(fired, 0);
    XUngrabKey(other, space, Mod1Mask | Mod2Mask, root);
    XSync(other, False);
    hold({"Alt_L", "space"}, 50);
    settle();
    EXPECT_EQ(fired, 0) << "nothing is registered until the next registration";
    EXPECT_TRUE(manager.registerCombo(HotKeyCombo::defaultCombo()));
    EXPECT_FALSE(manager.registrationFailed.get());
    hold({"Alt_L", "space"}, 50);
    EXPECT_TRUE(waitFor([&] { return fired == 1; }));
    XCloseDisplay(other);
}

TEST_F(HotKeyX11, DoubleTapOfAltFiresWithoutTakingTheKeysFromTheFocusedWindow) {
    QWidget window;
    int altSeen = 0;
    struct Counter : QObject {
        int* seen;
        explicit Counter(int* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Alt) ++*seen;
            return false;
        }
    } counter(&altSeen);
    window.installEventFilter(&counter);
    window.resize(200, 100);
    ASSERT_TRUE(testing::showActive(window));

    ASSERT_TRUE(manager.registerCombo(optionTwice));
    EXPECT_FALSE(manager.needsInputMonitoring.get());
    hold({"Alt_L"}, 200);
    settle(100);
    hold({"Alt_L"}, 200);
    EXPECT_TRUE(waitFor([&] { return fired == 1; }));
    EXPECT_TRUE(waitFor([&] { return altSeen == 2; })) << "the window still got both presses: " << altSeen;

    settle(500);
    hold({"Alt_L"}, 400);
    settle(100);
    // The 0.4 s press is too long to open a pair, so this one becomes a first press; the tap after
    // the check completes it, with releases about 0.3 s apart.
    hold({"Alt_L"}, 200);
    settle(100);
    EXPECT_EQ(fired, 1) << "a first press of 0.4 s pairs with nothing";
    hold({"Alt_L"}, 200);
    EXPECT_TRUE(waitFor([&] { return fired == 2; })) << "the next quick pair fires";
}

TEST_F(HotKeyX11, AModifierChordFiresOnRelease) {
    ASSERT_TRUE(manager.registerCombo(controlOption));
    input.press("Control_L");
    input.press("Alt_L");
    settle(50);
    input.release("Alt_L");
    settle(50);
    EXPECT_EQ(fired, 0);
    input.release("Control_L");
    EXPECT_TRUE(waitFor([&] { return fired == 1; }));

    input.press("Control_R");
    input.press("Alt_L");
    input.tap("k");
    input.release("Alt_L");
    input.release("Control_R");
    settle();
    EXPECT_EQ(fired, 1) << "a key typed during the chord";
}

TEST_F(HotKeyX11, TheServersKeymapMapsStoredCodesByPosition) {
    const auto map = x11::Keymap::read(connection.display());
    EXPECT_EQ(map.keycode(49), keycodeOf(XK_space));
    EXPECT_EQ(map.keycode(40), keycodeOf(XK_k));
    EXPECT_EQ(map.keycode(53), keycodeOf(XK_Escape));
    EXPECT_EQ(map.keycode(105), 191) << "F13";
    EXPECT_EQ(map.keycode(90), 198) << "F20";
    // Print has no stored code of its own, so it is kept as 0x10000 plus its X key code.
    EXPECT_EQ(map.virtualKeyCode(keycodeOf(XK_Print)), 0x10000u + keycodeOf(XK_Print));
    const std::pair<KeySym, uint64_t> roles[] = {
        {XK_Alt_L, HotKeyCombo::optionFlag},   {XK_Alt_R, HotKeyCombo::optionFlag},
        {XK_Super_L, HotKeyCombo::commandFlag}, {XK_Super_R, HotKeyCombo::commandFlag},
        {XK_Shift_R, HotKeyCombo::shiftFlag},   {XK_Control_R, HotKeyCombo::controlFlag},
        {XK_k, 0},                              {XK_Caps_Lock, 0},
    };
    // The roles are indexed by X key code: left and right keys share a flag, and 0 stands for a
    // key that is none of the four modifiers, Caps Lock among them.
    for (const auto& [sym, role] : roles) EXPECT_EQ(map.roles[keycodeOf(sym)], role) << XKeysymToString(sym);
    EXPECT_EQ(map.optionMask, unsigned(Mod1Mask));
    EXPECT_EQ(map.commandMask, unsigned(Mod4Mask));
    EXPECT_EQ(map.numLockMask, unsigned(Mod2Mask));
    EXPECT_EQ(map.symbols[keycodeOf(XK_space)], "space");
    EXPECT_EQ(grabber.keySymbol(40), "k") << "K, found by position";
    // X key codes start at 8, so 7 can never be a key and the lookup has to come back empty.
    EXPECT_EQ(grabber.keySymbol(0x10000 + 7), std::nullopt) << "a key code this keyboard lacks";
}

TEST_F(HotKeyX11, AnErrorFromTheServerDoesNotEndTheProgram) {
    XWindowAttributes attributes;
    // No window is expected to have this id, so the server answers with an error and the call
    // returns 0. Xlib's default error handler would end the process here, so another one has to be
    // in place by now.
    EXPECT_EQ(XGetWindowAttributes(connection.display(), 0x7FFFFF, &attributes), 0);
    XSync(connection.display(), False);
    ASSERT_TRUE(manager.registerCombo(HotKeyCombo::defaultCombo()));
    hold({"Alt_L", "space"}, 50);
    EXPECT_TRUE(waitFor([&] { return fired == 1; })) << "the connection still works";
}

}  // namespace
}  // namespace cratel
