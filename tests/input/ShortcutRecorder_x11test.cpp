// The shortcut recorder in a window of its own (the settings window will host it), recording
// real key presses from XTest, with the global shortcut it pauses and resumes. A recorded
// shortcut is stored in the settings, and the stored shortcut is registered again on every write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "main/core/AppLanguage.h"
#include "main/core/Prefs.h"
#include "main/input/HotKeyManager.h"
#include "main/input/ShortcutRecorder.h"
#include "main/input/ShortcutRecorderButton.h"
#include "main/ui/Theme.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::saveScreenshot;
using testing::waitFor;

// Drives the recorder from end to end with real key events on an X display. A click starts
// recording, the keys go to the recorder, and the result is written to the stored shortcut, whose
// subscription in the fixture registers it with the HotKeyManager. Pressing the shortcut
// afterwards raises `fired`, which shows that registration and resuming worked and not just that
// the value was stored. X events arrive later than they are sent, so the tests wait for a state
// before they send input that depends on it.
const std::string prompt = "Press the new shortcut…";
const std::string refusal = "Use at least one modifier key (Super, Ctrl, Alt, Shift) — or an F-key on its own.";

// Stands in for the settings window: the recorder, the error row under it, and a text field.
struct Host : QWidget {
    ShortcutRecorder* recorder;
    QLabel* error = new QLabel(this);
    QLineEdit* field = new QLineEdit(this);
    // Destroyed before the QWidget base deletes its children, so the callback is given up while
    // the label it writes to still exists.
    Subscription errorShown;

    Host(Prefs& prefs, Published<std::optional<std::string>>& errorText, HotKeyManager& manager) {
        recorder = new ShortcutRecorder(prefs.hotKey, errorText, prefs.language, this, &manager);
        // Read once, when the host is built. After a change of language a new host is needed to
        // see the other direction.
        setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(recorder, 0, Qt::AlignCenter);
        layout->addWidget(error);
        layout->addWidget(field);
        field->setObjectName("field");
        error->setStyleSheet("color: #FF9500");
        errorShown = errorText.subscribe([this](const std::optional<std::string>& text) {
            error->setText(QString::fromStdString(text.value_or("")));
        });
        resize(420, 130);
    }
    ShortcutRecorderButton& button() { return recorder->button(); }
};

class RecorderX11 : public ::testing::Test {
protected:
    // The order of these members matters: each is built from those above it, and destruction runs
    // the other way, so `follow` ends before the manager it calls.
    testing::IsolatedHome home;
    x11::XConnection connection;
    x11::X11KeyGrabber grabber{connection};
    x11::X11RawKeyEvents raw{connection};
    HotKeyManager manager{grabber, raw};
    // What the shell does with the stored shortcut: register it, and again on every write.
    Subscription follow = [this] {
        // Registers the shortcut that is already stored; the subscription below handles the writes
        // that come later.
        manager.registerCombo(home.prefs().hotKey.get());
        return home.prefs().hotKey.subscribeChanges([this](const HotKeyCombo& combo) { manager.registerCombo(combo); });
    }();
    Published<std::optional<std::string>> error;
    std::unique_ptr<Host> host;
    testing::FakeInput input;
    int fired = 0;

    void SetUp() override {
        ASSERT_TRUE(input.ok());
        // Counts how often the global shortcut fires; the tests compare exact counts, so a
        // shortcut firing twice can be noticed.
        manager.handler = [this] { ++fired; };
        ASSERT_TRUE(manager.registrationFailed.get() == false && manager.current());
        showHost();
    }
    // The host is wired to the preferences, the error and the manager, so it goes while they are
    // all still there.
    void TearDown() override { host.reset(); }

    void showHost() {
        // The new host is built before the old one is destroyed, so for a moment two recorders
        // exist on the same manager.
        host = std::make_unique<Host>(home.prefs(), error, manager);
        ASSERT_TRUE(testing::showActive(*host));
    }
    ShortcutRecorderButton& button() { return host->button(); }
    std::string title() { return button().text().toStdString(); }
    void click() {
        // XTest moves the real pointer, so the point has to be in screen coordinates.
        const QPoint p = button().mapToGlobal(button().rect().center());
        input.click(p.x(), p.y());
    }
    void startRecording() {
        click();
        // Keys sent before the recorder is listening would reach the focused widget or fire the
        // current shortcut instead.
        ASSERT_TRUE(waitFor([&] { return button().recording(); }));
    }
    void hold(const std::vector<std::string>& keys, int ms) {
        for (const auto& k : keys) input.press(k);
        QTest::qWait(ms);
        // Released in reverse, so in a combination the main key goes up while its modifiers are
        // still held.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) input.release(*it);
    }
    const HotKeyCombo& stored() { return home.prefs().hotKey.get(); }
};

TEST_F(RecorderX11, CommandShiftKIsRecordedStoredAndRegistered) {
    // Something to clear: without an earlier error the check after the start would prove nothing.
    error = std::string("an earlier error");
    saveScreenshot(*host, "recorder-idle-en");
    EXPECT_EQ(title(), "Alt+Space");
    startRecording();
    EXPECT_EQ(title(), prompt);
    EXPECT_EQ(button().palette().color(QPalette::ButtonText), Theme::orange(button().palette()));
    EXPECT_EQ(error.get(), std::nullopt) << "starting clears the owner's error";
    saveScreenshot(*host, "recorder-recording-en");

    input.press("Super_L");
    input.press("Shift_L");
    EXPECT_TRUE(waitFor([&] { return title() == "Super+Shift…"; })) << title();
    saveScreenshot(*host, "recorder-held-modifiers-en");
    input.press("k");
    // Recording ends when the key goes down, with all three keys still held; they are let go only
    // after this.
    EXPECT_TRUE(waitFor([&] { return !button().recording(); }));
    for (const char* k : {"k", "Shift_L", "Super_L"}) input.release(k);
    // 0x300 is Super (0x100) plus Shift (0x200), and 40 is the stored code of K.
    EXPECT_EQ(stored(), HotKeyCombo(40, 0x300, "K", false, false));
    EXPECT_EQ(title(), "Super+Shift+K");
    EXPECT_EQ(button().palette().color(QPalette::ButtonText), host->palette().color(QPalette::ButtonText));
    // Nothing in the test registers the new shortcut; the fixture's subscription did it on the
    // write.
    EXPECT_EQ(manager.current(), stored());
    saveScreenshot(*host, "recorder-recorded-en");

    hold({"Super_L", "Shift_L", "k"}, 50);
    EXPECT_TRUE(waitFor([&] { return fired == 1; })) << "the new shortcut works at once";
}

TEST_F(RecorderX11, TheCurrentShortcutIsPausedWhileRecordingAndCanBeRecordedAgain) {
    startRecording();
    hold({"Alt_L", "space"}, 50);
    EXPECT_TRUE(waitFor([&] { return !button().recording(); }));
    // Time for a wrongly delivered shortcut to arrive, since a check for zero made at once could
    // pass too early.
    QTest::qWait(100);
    EXPECT_EQ(fired, 0) << "pressing the current shortcut while recording must not fire it";
    EXPECT_EQ(stored(), HotKeyCombo::defaultCombo());
    // The recorded shortcut equals the old one, so this shows that the pause is lifted even when
    // the stored value does not change.
    hold({"Alt_L", "space"}, 50);
    EXPECT_TRUE(waitFor([&] { return fired == 1; }));
}

TEST_F(RecorderX11, ModifierGesturesRecordTapShortcutsThatThenWork) {
    startRecording();
    input.tap("Alt_L");
    // Longer than the 0.45 s within which two releases pair, so this tap cannot count as the first
    // half of the double tap below.
    QTest::qWait(600);
    EXPECT_TRUE(button().recording()) << "a single tap records nothing";
    EXPECT_EQ(title(), prompt);

    hold({"Alt_L"}, 100);
    QTest::qWait(100);
    // The two releases are about 200 ms apart and each press lasts about 100 ms, well inside the
    // limits for a double tap.
    hold({"Alt_L"}, 100);
    EXPECT_TRUE(waitFor([&] { return !button().recording(); }));
    EXPECT_EQ(stored(), HotKeyCombo(0, 0x800, "", true, false));
    EXPECT_EQ(title(), "Alt, Alt");
    // Keeps the last tap of the recording from pairing with the first tap of the global test.
    QTest::qWait(600);
    hold({"Alt_L"}, 100);
    QTest::qWait(100);
    hold({"Alt_L"}, 100);
    EXPECT_TRUE(waitFor([&] { return fired == 1; })) << "the double tap works globally";

    startRecording();
    input.press("Alt_L");
    input.press("Shift_L");
    EXPECT_TRUE(waitFor([&] { return title() == "Alt+Shift…"; })) << title();
    // Past the time a global chord may be held. While recording there is no such limit, so the
    // chord must still be recorded.
    QTest::qWait(1000);
    input.release("Shift_L");
    EXPECT_TRUE(waitFor([&] { return title() == "Alt…"; })) << title();
    EXPECT_TRUE(button().recording());
    // The chord is recorded when its last key goes up, not when the first one does.
    input.release("Alt_L");
    EXPECT_TRUE(waitFor([&] { return !button().recording(); }));
    EXPECT_EQ(stored(), HotKeyCombo(0, 0xA00, "", false, true)) << "however long it was held";
    EXPECT_EQ(title(), "Alt+Shift");
    // Pressed in the other order than it was recorded: a chord is a set of modifiers, not a
    // sequence.
    hold({"Shift_L", "Alt_L"}, 100);
    EXPECT_TRUE(waitFor([&] { return fired == 2; })) << "the chord works globally";
}

TEST_F(RecorderX11, AKeyWithoutModifierIsRefusedUntilAnFKeyAlone) {
    // The field has the focus first, so that the recorder taking the keyboard away can be seen.
    host->field->setFocus();
    ASSERT_TRUE(waitFor([&] { return host->field->hasFocus(); }));
    startRecording();
    EXPECT_FALSE(host->field->hasFocus()) << "no text field keeps the keyboard while recording";
    input.tap("space");
    input.tap("a");
    EXPECT_TRUE(waitFor([&] { return error.get() == refusal; }));
    EXPECT_TRUE(button().recording());
    EXPECT_TRUE(host->field->text().isEmpty()) << "the keys went to the recorder";
    saveScreenshot(*host, "recorder-refused-en");

    input.pressCode(191);  // F13
    input.releaseCode(191);
    EXPECT_TRUE(waitFor([&] { return !button().recording(); }));
    EXPECT_EQ(stored(), HotKeyCombo(105, 0, "F13", false, false));
    // A successful recording leaves the owner's error text alone.
    EXPECT_EQ(error.get(), refusal) << "only the next start clears the error";
    startRecording();
    EXPECT_EQ(error.get(), std::nullopt);
}

TEST_F(RecorderX11, EveryWayOfCancellingResumesThePreviousShortcut) {
    struct Way {
        const char* name;
        std::function<void()> cancel;
        bool destroysTheButton = false;
    } ways[] = {
        {"Escape", [this] { input.tap("Escape"); }},
        {"a second click", [this] { click(); }},
        {"the window closes", [this] { host->close(); }},
        {"the recorder is taken out of its window", [this] { host->recorder->setParent(nullptr); }},
        {"the recorder is destroyed", [this] { delete host->recorder; }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fired = 0;
        // Each way of cancelling wrecks the host differently, so each gets a fresh one.
        showHost();
        startRecording();
        // Becomes null when the recorder is destroyed, so the code below can tell whether there is
        // still something to look at or delete.
        QPointer<ShortcutRecorder> recorder = host->recorder;
        way.cancel();
        if (!way.destroysTheButton) {
            EXPECT_TRUE(waitFor([&] { return !recorder->button().recording(); }));
            EXPECT_EQ(recorder->button().text().toStdString(), "Alt+Space");
        }
        EXPECT_EQ(stored(), HotKeyCombo::defaultCombo());
        // The stored value never changed, so only a real press can show that the paused shortcut
        // was registered again.
        hold({"Alt_L", "space"}, 50);
        EXPECT_TRUE(waitFor([&] { return fired == 1; })) << "the previous shortcut is back";
        // A recorder taken out of its window has no parent to delete it.
        if (recorder && !recorder->parentWidget()) delete recorder;
    }
}

TEST_F(RecorderX11, TheTitleFollowsTheInterfaceLanguage) {
    startRecording();
    // Changed while recording, so the prompt must be replaced in place and not only at the next
    // start.
    home.prefs().language = "he";
    EXPECT_TRUE(waitFor([&] { return title() == "הקש את הקיצור החדש…"; })) << title();
    input.tap("space");
    // The Hebrew refusal is not spelled out here: it has to mention the F-keys and differ from the
    // English one.
    EXPECT_TRUE(waitFor([&] { return error.get() && error.get()->find("F") != std::string::npos && *error.get() != refusal; }));
    input.tap("Escape");
    ASSERT_TRUE(waitFor([&] { return !button().recording(); }));

    showHost();  // laid out right to left, as the settings window will be
    ASSERT_EQ(host->layoutDirection(), Qt::RightToLeft);
    saveScreenshot(*host, "recorder-idle-he");
    startRecording();
    saveScreenshot(*host, "recorder-recording-he");
    input.tap("space");
    ASSERT_TRUE(waitFor([&] { return error.get().has_value(); }));
    saveScreenshot(*host, "recorder-refused-he");
    input.press("Alt_L");
    input.press("Shift_L");
    ASSERT_TRUE(waitFor([&] { return title() == "Alt+Shift…"; }));
    saveScreenshot(*host, "recorder-held-modifiers-he");
    input.release("Shift_L");
    input.release("Alt_L");
    input.tap("Escape");  // the space typed before spent this chord
    ASSERT_TRUE(waitFor([&] { return !button().recording(); }));

    host->setPalette(QPalette(QColor(50, 50, 52)));  // a dark look until the shared look lands
    startRecording();
    saveScreenshot(*host, "recorder-recording-he-dark");
    input.tap("Escape");
    ASSERT_TRUE(waitFor([&] { return !button().recording(); }));
    saveScreenshot(*host, "recorder-idle-he-dark");
}

}  // namespace
}  // namespace cratel
