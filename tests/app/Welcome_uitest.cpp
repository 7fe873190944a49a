// The welcome window: the shortcut's key cap, showing and hiding, "Try it now", following the
// settings while open, the mirrored layout in Hebrew, and how it looks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "main/input/HotKeyManager.h"
#include "main/input/ShortcutRecorder.h"
#include "main/input/ShortcutRecorderButton.h"
#include "main/ui/IconLabel.h"
#include "main/welcome/KeyCaps.h"
#include "main/welcome/TopBarPicture.h"
#include "main/welcome/WelcomeView.h"
#include "main/welcome/WelcomeWindowController.h"
#include "support/ui/Picture.h"
#include "support/ui/UiTest.h"
#include "support/x11/FakeKeyboard.h"
#include "tests/app/WindowTest_ui.h"

namespace cratel {
namespace {

// Runs the welcome window's controller against a fake keyboard, so a test decides whether the
// desktop grants or refuses the shortcut. The controller reads the settings, the hot key manager
// and a callback that tells whether there is a tray, and builds its view from them. Tests set the
// grabber's answer and the tray flag before the window is shown, then change settings and let the
// main queue settle before they look again. The controller keeps one window through hiding and
// showing, while its view is fetched anew after a change.
class WelcomeTest : public testing::WindowTest {
protected:
    // The controller must go first: the base class takes away the main queue and the language
    // provider that it works with.
    void TearDown() override {
        controller.reset();
        WindowTest::TearDown();
    }
    // The callback reads trayHost when it is called, so a test can set the flag without passing it
    // in. Calling this again replaces the controller and ends references to the old one's window.
    WelcomeWindowController& make() {
        controller = std::make_unique<WelcomeWindowController>(prefs, &hotkeys, [this] { return trayHost; });
        return *controller;
    }
    // The shell's part: every stored shortcut is registered at once.
    void registerEachShortcut() {
        // The subscription reports later changes only, so the shortcut already stored is
        // registered by hand on the next line. It is kept in a member to last as long as the test.
        registered = prefs.hotKey.subscribeChanges([this](const HotKeyCombo& combo) { hotkeys.registerCombo(combo); });
        hotkeys.registerCombo(prefs.hotKey.get());
    }
    // A missing label reads as empty text, so a comparison with the expected sentence fails
    // instead of crashing.
    std::string stepText(const char* name) const {
        auto* label = controller->window()->findChild<IconLabel*>(name);
        return label ? label->text().toStdString() : std::string();
    }
    // Hidden labels don't count, and the whole text must match, not a part of it.
    bool windowShows(const std::string& text) const {
        for (QLabel* label : controller->window()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().toStdString() == text) return true;
        return false;
    }

    // The manager holds on to both fakes and the controller points to the manager, so they are
    // declared in that order and destroyed in reverse.
    x11::FakeKeyGrabber grabber;
    x11::FakeRawKeyEvents rawKeys;
    HotKeyManager hotkeys{grabber, rawKeys};
    Subscription registered;
    bool trayHost = true;
    // Builds the controller on first use and shows the same one afterwards. The check is an EXPECT
    // because an ASSERT can't be used in a function that returns a value. The reference lasts
    // until the controller is reset or replaced.
    QWidget& shown() {
        if (!controller) make();
        controller->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        return *controller->window();
    }
    std::unique_ptr<WelcomeWindowController> controller;
};

TEST_F(WelcomeTest, AnEmptyShortcutGivesTheSmallestKeyCap) {
    KeyCaps caps("");
    EXPECT_EQ(caps.sizeHint(), QSize(26, 24));
    KeyCaps wide("Super+Ctrl+Alt+Shift+Space");
    EXPECT_GT(wide.sizeHint().width(), 26);
}

TEST_F(WelcomeTest, ShowKeepsOneWindowAndButtonsOnlyHideIt) {
    QWidget& window = shown();
    shown();
    EXPECT_EQ(controller->window(), &window);
    window.findChild<QPushButton*>("gotIt")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(&shown(), &window);
    // Closing from the title bar must hide the window without deleting it, or the reference and
    // the comparison below would be left with a dead object.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(&shown(), &window);
}

TEST_F(WelcomeTest, TryItNowHidesTheWindowThenOpensTheSearchAQuarterSecondLater) {
    int tries = 0;
    QWidget& window = shown();
    controller->onTry = [&] { ++tries; };
    window.findChild<QPushButton*>("tryIt")->click();
    EXPECT_FALSE(window.isVisible());
    // The wait is a quarter of a second: nothing at 0.24 s, and the call comes when another 0.01 s
    // brings it to 0.25.
    advance(0.24);
    EXPECT_EQ(tries, 0);
    advance(0.01);
    EXPECT_EQ(tries, 1);

    shown();
    pressReturn(window);  // Return is "Try it now"
    EXPECT_FALSE(window.isVisible());
    advance(0.25);
    EXPECT_EQ(tries, 2);

    // With no handler set the button still hides the window, and the delayed step passes without a
    // call.
    controller->onTry = nullptr;
    shown();
    window.findChild<QPushButton*>("tryIt")->click();
    advance(1);
    EXPECT_FALSE(window.isVisible());

    controller->onTry = [&] { ++tries; };
    shown();
    window.findChild<QPushButton*>("tryIt")->click();
    // The step is already queued here. The count stays at 2, which shows that it does not outlive
    // the controller.
    controller.reset();  // the window's owner is gone before the delayed step
    advance(1);
    EXPECT_EQ(tries, 2);
}

TEST_F(WelcomeTest, FollowsTheShortcutAndTheLanguageWhileOpen) {
    QWidget& window = shown();
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "Alt+Space");
    // The modifiers are written in the desktop's names: command reads as Super here, and further
    // down control and option read as Ctrl and Alt.
    prefs.hotKey = HotKeyCombo(40, HotKeyCombo::command | HotKeyCombo::shift, "K", false, false);
    settle();
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "Super+Shift+K");

    prefs.language = "he";
    settle();
    // The window reference from the start is still good after the language change; the view is
    // asked for again each time.
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.findChild<QPushButton*>("gotIt")->text().toStdString(), "הבנתי");
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "Super+Shift+K");
}

// The desktop holds Alt+Space (as openbox, GNOME, KDE and Xfce do): nothing offers it, the first
// step says so and holds the recorder, and the shortcut recorded there is what it shows next.
TEST_F(WelcomeTest, ARefusedShortcutIsNotOfferedAndTheRecorderTakesItsPlace) {
    grabber.answer = x11::KeyGrabber::Result::taken;
    // The refusal has to be on record before the window is shown, as the first step is laid out
    // from it.
    registerEachShortcut();
    shown();
    WelcomeView& view = *controller->view();
    EXPECT_EQ(view.keyCaps(), nullptr);
    ASSERT_NE(view.recorder(), nullptr);
    EXPECT_TRUE(view.recorder()->isVisible());
    EXPECT_EQ(view.recorder()->button().text().toStdString(), "Alt+Space");
    EXPECT_EQ(stepText("shortcutProblem"), "Alt+Space is already taken by the desktop or another program. Click the "
                                           "shortcut button and press another one.");
    EXPECT_EQ(view.picture()->hotKey(), "") << "the drawn menu offers no shortcut";

    // The answer changes before the setting does, because the assignment below registers the new
    // shortcut at once through the subscription.
    grabber.answer = x11::KeyGrabber::Result::grabbed;
    prefs.hotKey = HotKeyCombo(40, HotKeyCombo::control | HotKeyCombo::option, "K", false, false);  // as recorded
    settle();
    EXPECT_EQ(controller->view()->recorder(), nullptr);
    ASSERT_NE(controller->view()->keyCaps(), nullptr);
    EXPECT_EQ(controller->view()->keyCaps()->text(), "Ctrl+Alt+K");
    EXPECT_EQ(controller->view()->picture()->hotKey(), "Ctrl+Alt+K");
    EXPECT_EQ(controller->window()->findChild<QWidget*>("shortcutProblem"), nullptr);
}

TEST_F(WelcomeTest, WithoutATrayItSaysHowToReachTheProgram) {
    trayHost = false;
    shown();
    EXPECT_EQ(controller->view()->picture(), nullptr) << "no drawn tray";
    EXPECT_TRUE(windowShows("It has no window: it waits for your shortcut."));
    EXPECT_TRUE(windowShows("Or start Cratel again"));
    EXPECT_TRUE(windowShows("This desktop has no tray, so Cratel shows no icon. Starting it again opens the search, and "
                            "so does the D-Bus signal com.cratel.toggle."));
    EXPECT_FALSE(windowShows("Or click the icon in the tray"));
}

TEST_F(WelcomeTest, HebrewMirrorsTheWindowButNotTheDrawnBar) {
    QWidget& english = shown();
    const QRect englishMenu = controller->view()->picture()->menuRect();
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge
    // itself: the menu ends 128 short of the picture's right side.
    EXPECT_EQ(englishMenu.right() + 1, TopBarPicture::width - 128);
    EXPECT_GT(english.findChild<QPushButton*>("tryIt")->mapTo(&english, QPoint()).x(), english.width() / 2);

    setLook("he", "light");
    QWidget& window = shown();
    auto* title = window.findChild<QLabel*>("title");
    auto* tryIt = window.findChild<QPushButton*>("tryIt");
    auto* gotIt = window.findChild<QPushButton*>("gotIt");
    EXPECT_LT(title->mapTo(&window, QPoint()).x(), window.width() / 2);  // the icon at its right
    EXPECT_LT(tryIt->mapTo(&window, QPoint()).x(), gotIt->mapTo(&window, QPoint()).x());
    EXPECT_LT(tryIt->mapTo(&window, QPoint()).x(), window.width() / 2);
    // The drawn menu opens on the other side, as a right-to-left desktop would show it.
    const QRect menu = controller->view()->picture()->menuRect();
    // The mirror image of the English menu: its right edge lies at width - 128, so the Hebrew menu
    // has to start at width - (width - 128) = 128.
    EXPECT_EQ(menu.x(), TopBarPicture::width - englishMenu.right() - 1);
    EXPECT_TRUE(controller->view()->picture()->pulsing());
}

TEST_F(WelcomeTest, Pictures) {
    // Every picture: the whole window on the look's ground, the title where the line starts and
    // the buttons where it ends.
    auto look = [&](const QString& name, const char* language, const char* appearance) {
        // Looked up on each call, since the loops below replace the controller and its window
        // between pictures.
        QWidget& window = *controller->window();
        const testing::Picture picture(window, QString("%1-%2-%3").arg(name, language, appearance));
        EXPECT_TRUE(picture.whole());
        EXPECT_EQ(picture.darkAt({2, 2}), appearance == std::string("dark"));
        EXPECT_EQ(picture.inkSide(*window.findChild<QLabel*>("title")), testing::startOf(language));
        // The row that holds the buttons is measured, not one button, so the side found is where
        // they stand within the row.
        const QWidget& buttons = *window.findChild<QPushButton*>("tryIt")->parentWidget();
        EXPECT_EQ(picture.inkSide(buttons), testing::endOf(language));
        return picture;
    };
    for (const char* language : {"en", "he"}) {
        for (const char* appearance : {"light", "dark"}) {
            setLook(language, appearance);
            // Each picture starts from a new window, not from one that has followed a change of
            // look.
            controller.reset();
            shown();
            settle();
            look("welcome", language, appearance);
        }
    }
    // The first run on a desktop that holds Alt+Space and shows no tray: the recorder in sight.
    grabber.answer = x11::KeyGrabber::Result::taken;
    // The refusal is kept by the manager, which outlives the controllers, so one registration
    // serves all four windows below.
    registerEachShortcut();
    trayHost = false;
    for (const char* language : {"en", "he"}) {
        for (const char* appearance : {"light", "dark"}) {
            setLook(language, appearance);
            controller.reset();
            shown();
            settle();
            // Stops the test before the recorder is dereferenced for the picture.
            ASSERT_NE(controller->view()->recorder(), nullptr);
            const testing::Picture picture = look("welcome-refused-notray", language, appearance);
            EXPECT_TRUE(picture.shows(controller->view()->recorder()->button())) << language << " " << appearance;
        }
    }
}

}  // namespace
}  // namespace cratel
