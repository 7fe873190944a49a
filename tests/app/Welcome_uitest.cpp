// The welcome window: the shortcut's key cap, showing and hiding, "Try it now", following the
// settings while open, the mirrored layout in Hebrew, and how it looks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "main/app/KeyCaps.h"
#include "main/app/MenuBarPicture.h"
#include "main/app/WelcomeView.h"
#include "main/app/WelcomeWindowController.h"
#include "support/ui/Picture.h"
#include "support/ui/UiTest.h"
#include "tests/app/WindowTest_ui.h"

namespace cratel {
namespace {

TEST(KeyCaps, SpacesTheModifierSymbolsBeforeTheKey) {
    const std::pair<std::string, std::string> cases[] = {
        {"⌥Space", "⌥ Space"},    {"⌃⌥⇧⌘K", "⌃ ⌥ ⇧ ⌘ K"}, {"⌥⌥", "⌥ ⌥"}, {"⌃⌥", "⌃ ⌥"}, {"F5", "F5"}, {"", ""},
        {"⌘ Space ", "⌘  Space"}, {"K⌘", "K⌘"},
    };
    for (const auto& [display, spaced] : cases) EXPECT_EQ(KeyCaps::spaced(display), spaced) << display;
}

class WelcomeTest : public testing::WindowTest {
protected:
    void TearDown() override {
        controller.reset();
        WindowTest::TearDown();
    }
    WelcomeWindowController& make() {
        controller = std::make_unique<WelcomeWindowController>(prefs);
        return *controller;
    }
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
    KeyCaps wide("⌃⌥⇧⌘Space");
    EXPECT_GT(wide.sizeHint().width(), 26);
}

TEST_F(WelcomeTest, ShowKeepsOneWindowAndButtonsOnlyHideIt) {
    QWidget& window = shown();
    shown();
    EXPECT_EQ(controller->window(), &window);
    window.findChild<QPushButton*>("gotIt")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(&shown(), &window);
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
    advance(0.24);
    EXPECT_EQ(tries, 0);
    advance(0.01);
    EXPECT_EQ(tries, 1);

    shown();
    pressReturn(window);  // Return is "Try it now"
    EXPECT_FALSE(window.isVisible());
    advance(0.25);
    EXPECT_EQ(tries, 2);

    controller->onTry = nullptr;
    shown();
    window.findChild<QPushButton*>("tryIt")->click();
    advance(1);
    EXPECT_FALSE(window.isVisible());

    controller->onTry = [&] { ++tries; };
    shown();
    window.findChild<QPushButton*>("tryIt")->click();
    controller.reset();  // the window's owner is gone before the delayed step
    advance(1);
    EXPECT_EQ(tries, 2);
}

TEST_F(WelcomeTest, FollowsTheShortcutAndTheLanguageWhileOpen) {
    QWidget& window = shown();
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "⌥ Space");
    prefs.hotKey = HotKeyCombo(40, HotKeyCombo::command | HotKeyCombo::shift, "K", false, false);
    settle();
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "⇧ ⌘ K");

    prefs.language = "he";
    settle();
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.findChild<QPushButton*>("gotIt")->text().toStdString(), "הבנתי");
    EXPECT_EQ(controller->view()->keyCaps()->text().toStdString(), "⇧ ⌘ K");
}

TEST_F(WelcomeTest, HebrewMirrorsTheWindowButNotTheDrawnBar) {
    QWidget& english = shown();
    const QRect englishMenu = controller->view()->picture()->menuRect();
    EXPECT_EQ(englishMenu.right() + 1, MenuBarPicture::width - 128);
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
    EXPECT_EQ(menu.x(), MenuBarPicture::width - englishMenu.right() - 1);
    EXPECT_TRUE(controller->view()->picture()->pulsing());
}

TEST_F(WelcomeTest, Pictures) {
    for (const char* language : {"en", "he"}) {
        for (const char* appearance : {"light", "dark"}) {
            setLook(language, appearance);
            controller.reset();
            QWidget& window = shown();
            settle();
            const testing::Picture picture(window, QString("welcome-%1-%2").arg(language, appearance));
            ASSERT_TRUE(picture.whole());
            EXPECT_EQ(picture.darkAt({2, 2}), appearance == std::string("dark"));
            EXPECT_EQ(picture.inkSide(*window.findChild<QLabel*>("title")), testing::startOf(language));
            // The buttons close the line, on the side it ends.
            const QWidget& buttons = *window.findChild<QPushButton*>("tryIt")->parentWidget();
            EXPECT_EQ(picture.inkSide(buttons), testing::endOf(language));
        }
    }
}

}  // namespace
}  // namespace cratel
