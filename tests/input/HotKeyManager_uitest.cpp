// The manager's rules on fake key sources and a manual main queue and clock: which source is
// active, the two flags, the retry, pause and resume, and when the handler runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "main/input/HotKeyManager.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/x11/FakeKeyboard.h"

namespace cratel {
namespace {

using Result = x11::KeyGrabber::Result;
using std::chrono::milliseconds;

// The fourth argument marks a double tap of a modifier, the fifth a chord of modifiers alone; both
// kinds carry key code 0 and no symbol. In the masks 0x800 is option and 0x1000 control, so 0x1800
// is both, while 0x300 is command with shift.
const HotKeyCombo optionSpace = HotKeyCombo::defaultCombo();
const HotKeyCombo commandShiftK(40, 0x300, "K", false, false);
const HotKeyCombo optionTwice(0, 0x800, "", true, false);
const HotKeyCombo controlOption(0, 0x1800, "", false, true);
// raw.modifiers() takes the whole set of modifiers now down, not the change: C, then C | O, then 0
// reads as control down, option added, both released.
constexpr uint64_t O = HotKeyCombo::optionFlag, C = HotKeyCombo::controlFlag;

// Time and the main queue move only when a test says so: the fakes call into the manager, and what
// it posts waits in the queue until runUntilIdle(). Members are destroyed in reverse order, so the
// manager goes before the fakes it refers to.
class HotKeyManagerTest : public ::testing::Test {
protected:
    dispatch::ManualClock clock;
    dispatch::ManualQueue queue{"main", clock};
    dispatch::Queue* previousQueue = &dispatch::mainQueue();
    x11::FakeKeyGrabber grabber;
    x11::FakeRawKeyEvents raw;
    std::unique_ptr<HotKeyManager> manager;
    int fired = 0;

    void SetUp() override {
        dispatch::setMainQueue(&queue);
        manager = std::make_unique<HotKeyManager>(grabber, raw);
        manager->handler = [this] { ++fired; };
    }
    void TearDown() override {
        // The manager goes while the manual queue is still the main one, so nothing it does on its
        // way out reaches the real queue. Restoring the pointer then keeps the global from naming
        // a queue that dies with the fixture.
        manager.reset();
        dispatch::setMainQueue(previousQueue);
    }
    void after(int ms) {
        clock.advance(milliseconds(ms));
        queue.runUntilIdle();
    }
    // Two taps of option: presses of 0.2 s, releases 0.3 s apart.
    void tapOptionTwice() {
        raw.modifiers(O);
        after(200);
        raw.modifiers(0);
        after(100);
        raw.modifiers(O);
        after(200);
        // No after() here: a test sees at once what the last release itself set off, without a
        // turn of the queue.
        raw.modifiers(0);
    }
};

TEST_F(HotKeyManagerTest, AKeyCombinationIsGrabbedAndRunsTheHandlerOnALaterTurn) {
    EXPECT_TRUE(manager->registerCombo(commandShiftK));
    EXPECT_EQ(grabber.held, std::make_pair(40u, 0x300u));
    EXPECT_FALSE(raw.running);
    grabber.press();
    EXPECT_EQ(fired, 0) << "the grab's callback must not run the handler itself";
    queue.runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(HotKeyManagerTest, ACombinationTakenElsewhereIsReportedUntilTheNextRegistration) {
    grabber.answer = Result::taken;
    EXPECT_FALSE(manager->registerCombo(optionSpace));
    EXPECT_TRUE(manager->registrationFailed.get());
    EXPECT_FALSE(grabber.held);
    // Unsupported ends like taken: false from registerCombo() and the same flag, which a later
    // success clears.
    grabber.answer = Result::unsupported;
    EXPECT_FALSE(manager->registerCombo(optionSpace));
    EXPECT_TRUE(manager->registrationFailed.get());
    grabber.answer = Result::grabbed;
    EXPECT_TRUE(manager->registerCombo(optionSpace));
    EXPECT_FALSE(manager->registrationFailed.get());
    grabber.press();
    queue.runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(HotKeyManagerTest, RegisteringReplacesWhateverWasInstalled) {
    manager->registerCombo(optionSpace);
    manager->registerCombo(optionSpace);
    // Registering the same combination again is not skipped: it is grabbed anew, so the count is
    // 2.
    EXPECT_EQ(grabber.grabs, 2);
    EXPECT_TRUE(grabber.held);
    manager->registerCombo(optionTwice);
    EXPECT_FALSE(grabber.held) << "a tap shortcut leaves no key grabbed";
    EXPECT_TRUE(raw.running);
    manager->registerCombo(commandShiftK);
    EXPECT_FALSE(raw.running) << "a key combination stops the raw events";
    EXPECT_EQ(manager->current(), commandShiftK);
}

TEST_F(HotKeyManagerTest, SwitchingKindsClearsTheOtherKindsFlag) {
    grabber.answer = Result::taken;
    manager->registerCombo(optionSpace);
    raw.available = false;
    manager->registerCombo(optionTwice);
    EXPECT_FALSE(manager->registrationFailed.get());
    EXPECT_TRUE(manager->needsInputMonitoring.get());
    grabber.answer = Result::grabbed;
    manager->registerCombo(optionSpace);
    EXPECT_FALSE(manager->needsInputMonitoring.get());
}

TEST_F(HotKeyManagerTest, ADoubleTapRunsTheHandlerAtOnce) {
    EXPECT_TRUE(manager->registerCombo(optionTwice));
    tapOptionTwice();
    EXPECT_EQ(fired, 1) << "no turn of the main queue was needed";
    // Timing alone would let this pair through: presses of 0.1 s, releases 0.2 s apart, both
    // shorter than in tapOptionTwice(). Only the key press can be what stops it.
    raw.modifiers(O);
    after(100);
    raw.keyPress();
    raw.modifiers(0);
    after(100);
    raw.modifiers(O);
    after(100);
    raw.modifiers(0);
    EXPECT_EQ(fired, 1) << "a key typed during the first tap cancels the pair";
}

TEST_F(HotKeyManagerTest, AModifierChordFiresOnItsRelease) {
    manager->registerCombo(controlOption);
    raw.modifiers(C);
    raw.modifiers(C | O);
    after(300);
    raw.modifiers(C);
    EXPECT_EQ(fired, 0);
    raw.modifiers(0);
    EXPECT_EQ(fired, 1);
    // The same chord held too long: 0.3 s passed above, 0.8 s does not.
    raw.modifiers(C | O);
    after(800);
    raw.modifiers(0);
    EXPECT_EQ(fired, 1) << "held 0.8 s";
}

TEST_F(HotKeyManagerTest, MissingRawEventsAreRetriedEveryTwoSecondsUntilTheyCome) {
    raw.available = false;
    // A failed registration keeps the combination and starts the retry. On the clock: failure at 0
    // s, a failed retry at 2 s, nothing yet at 3.9 s though the events are available by then,
    // success at 4 s.
    EXPECT_FALSE(manager->registerCombo(optionTwice));
    EXPECT_TRUE(manager->needsInputMonitoring.get());
    after(2000);
    EXPECT_TRUE(manager->needsInputMonitoring.get());
    raw.available = true;
    after(1900);
    EXPECT_FALSE(raw.running);
    after(100);
    EXPECT_TRUE(raw.running);
    EXPECT_FALSE(manager->needsInputMonitoring.get());
    tapOptionTwice();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(queue.pending(), 0u) << "the retry ended with its success";
}

TEST_F(HotKeyManagerTest, TheRetryEndsWithTheNextRegistrationOrPause) {
    raw.available = false;
    manager->registerCombo(optionTwice);
    manager->pause();
    raw.available = true;
    // Two retry periods, so a retry that survived the pause would have started the raw events.
    after(4000);
    EXPECT_FALSE(raw.running) << "paused";
    raw.available = false;
    manager->registerCombo(optionTwice);
    manager->registerCombo(optionSpace);
    raw.available = true;
    after(4000);
    EXPECT_FALSE(raw.running) << "replaced by a key combination";
}

TEST_F(HotKeyManagerTest, PauseKeepsTheShortcutForResume) {
    manager->resume();
    EXPECT_EQ(grabber.grabs, 0) << "nothing to resume before the first registration";
    manager->registerCombo(commandShiftK);
    manager->pause();
    EXPECT_FALSE(grabber.held);
    grabber.press();
    queue.runUntilIdle();
    EXPECT_EQ(fired, 0);
    // pause() lets go of the key but not of the combination, from which resume() grabs again.
    EXPECT_EQ(manager->current(), commandShiftK);
    manager->resume();
    EXPECT_EQ(grabber.held, std::make_pair(40u, 0x300u));
    manager->registerCombo(optionTwice);
    manager->pause();
    tapOptionTwice();
    EXPECT_EQ(fired, 0);
    manager->resume();
    tapOptionTwice();
    EXPECT_EQ(fired, 1);
}

TEST_F(HotKeyManagerTest, APressLeftForAGoneManagerDoesNothing) {
    manager->registerCombo(optionSpace);
    // The press has left work on the queue, which runs only after the manager is gone; that work
    // must not touch it. The destructor also has to clear the grabber's callback, since the
    // grabber lives on.
    grabber.press();
    manager.reset();
    EXPECT_NO_FATAL_FAILURE(queue.runUntilIdle());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(grabber.onPressed);
}

// In a Wayland session the desktop carries key combinations as well; it is asked again only
// when the keys change, since it may ask the user each time.
TEST_F(HotKeyManagerTest, TheDesktopsShortcutsCarryKeyCombinationsBesideTheGrab) {
    testing::FakeGlobalShortcuts desktop;
    manager->registerCombo(optionSpace);
    // The combination registered earlier is asked for at once; each entry in calls is the trigger,
    // a bar and the description.
    manager->useDesktopShortcuts(&desktop);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"ALT+space|Open the Cratel search"}));
    EXPECT_TRUE(grabber.held) << "X programs still reach the grab";

    desktop.press();
    EXPECT_EQ(fired, 0);
    queue.runUntilIdle();
    EXPECT_EQ(fired, 1);

    // The recorder pauses the shortcut: the desktop keeps it, but its presses do nothing.
    manager->pause();
    desktop.press();
    queue.runUntilIdle();
    EXPECT_EQ(fired, 1);
    manager->resume();
    desktop.press();
    queue.runUntilIdle();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(desktop.calls.size(), 1u) << "the same keys were asked for again";

    manager->registerCombo(commandShiftK);
    EXPECT_EQ(desktop.calls.back(), "SHIFT+LOGO+k|Open the Cratel search");
    // A key this keyboard lacks cannot be asked for: the desktop's shortcut is given back.
    grabber.symbols.erase(40);
    // The combination is the one registered before, yet its symbol is looked up afresh, so the
    // missing entry is noticed.
    manager->registerCombo(commandShiftK);
    EXPECT_EQ(desktop.calls.back(), "unbind");
    // Nor can a double tap.
    manager->registerCombo(optionSpace);
    EXPECT_EQ(desktop.calls.back(), "ALT+space|Open the Cratel search");
    manager->registerCombo(optionTwice);
    EXPECT_EQ(desktop.calls.back(), "unbind");
    desktop.press();
    queue.runUntilIdle();
    EXPECT_EQ(fired, 2);

    // The fake desktop is local to the test and is destroyed before TearDown() runs, so the
    // manager holding its address has to go first, here.
    manager.reset();
    desktop.press();
    EXPECT_FALSE(desktop.onActivated) << "the manager left its handler behind";
}

}  // namespace
}  // namespace cratel
