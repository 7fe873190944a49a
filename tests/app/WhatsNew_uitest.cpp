// The what's-new window: when it opens, the lines it shows, its buttons, and how it looks in
// English and Hebrew, light and dark.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "main/core/AppResources.h"
#include "main/install/AppVersion.h"
#include "main/welcome/UpdatedView.h"
#include "main/welcome/UpdatedWindowController.h"
#include "main/welcome/WhatsNewNotes.h"
#include "support/ui/Picture.h"
#include "support/ui/UiTest.h"
#include "tests/app/WindowTest_ui.h"

namespace cratel {
namespace {

using Lines = std::vector<std::string>;

// Follows the release notes from raw text to the window that shows them. The text is split into
// trimmed lines, and anything unreadable gives an empty list, for which the view leaves out its
// box. The controller compares the version recorded in the settings with the running one, records
// the running one at once, and opens the window after a delay on the manual main queue. The
// remaining tests open it directly and check how it closes, and how it is laid out in both
// languages.
TEST(WhatsNewNotes, SplitsAtEveryLineBreakAndDropsBlankLines) {
    EXPECT_EQ(WhatsNewNotes::lines("  One \r\n\r\n\t\nTwo\t\rThree\vFour\fFive\u0085Six\u2028Seven\u2029 Eight"),
              (Lines{"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"}));
    // Trimming takes spaces and tabs but leaves no-break spaces, so the second line keeps one at
    // each end.
    EXPECT_EQ(WhatsNewNotes::lines("שורה אחת\n\u00a0כן\u00a0\n"), (Lines{"שורה אחת", "\u00a0כן\u00a0"}));
    EXPECT_EQ(WhatsNewNotes::lines(" \t\n\r\n"), Lines{});
    // One byte sequence that is not UTF-8 discards the whole text, the good first line included.
    EXPECT_EQ(WhatsNewNotes::lines("fine line\n\xff\xfe broken"), Lines{});
    EXPECT_EQ(WhatsNewNotes::read("/nonexistent/whatsnew.en.txt"), Lines{});
}

TEST(WhatsNewNotes, ShippedFilesHoldLinesInTheirLanguage) {
    const Lines en = WhatsNewNotes::read(AppResources::file(WhatsNewNotes::fileName(false)));
    const Lines he = WhatsNewNotes::read(AppResources::file(WhatsNewNotes::fileName(true)));
    // An empty file must stop the test here, or the loop over the lines would pass without
    // checking one.
    ASSERT_FALSE(en.empty());
    ASSERT_EQ(he.size(), en.size());
    // Hebrew letters start with the byte D7 in UTF-8: "כן" is D7 9B D7 9F. A line left in English
    // has no such byte.
    for (const std::string& line : he) EXPECT_NE(line.find("\xd7"), std::string::npos) << line;  // Hebrew letters
}

class WhatsNewTest : public testing::WindowTest {
protected:
    // The controller goes before the base class takes down the main queue and the language
    // provider.
    void TearDown() override {
        controller.reset();
        WindowTest::TearDown();
    }
    UpdatedWindowController& make() {
        controller = std::make_unique<UpdatedWindowController>(prefs);
        return *controller;
    }
    std::unique_ptr<UpdatedWindowController> controller;
};

TEST_F(WhatsNewTest, OpensAfterAStartOfAnotherVersionButNeverTheFirst) {
    // Asked from the program, so the "same version" row stays true when the version number
    // changes.
    const std::string running = AppVersion::currentVersion();
    // The versions are compared for being different, not for order: 99.0 opens the window as 0.9
    // does. A missing record counts as different too, but the first launch overrides all of this
    // and shows nothing.
    struct Case {
        const char* what;
        bool launchedBefore;
        std::optional<std::string> recorded;
        bool shown;
    } cases[] = {
        {"first launch", false, std::nullopt, false}, {"first launch over a recorded version", false, "0.1", false},
        {"same version", true, running, false},       {"an update", true, "0.9", true},
        {"a downgrade", true, "99.0", true},          {"a run that recorded none", true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.setHasLaunchedBefore(c.launchedBefore);
        prefs.setLastRunVersion(c.recorded);
        auto& whatsNew = make();
        EXPECT_EQ(whatsNew.showIfUpdated(), c.shown);
        // The record is written whether or not a window is due, and before the delay has passed.
        EXPECT_EQ(prefs.lastRunVersion(), running);
        // The delay is 0.8 s: no window at 0.79, and 0.01 more brings it where one is due.
        advance(0.79);
        EXPECT_FALSE(whatsNew.window());
        advance(0.01);
        EXPECT_EQ(whatsNew.window() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_TRUE(whatsNew.window()->isVisible());
            // This make() destroys the controller that whatsNew refers to, so the reference must
            // not be used after this line.
            EXPECT_FALSE(make().showIfUpdated());  // the next start of the same version shows nothing
        }
    }
}

TEST_F(WhatsNewTest, GreatAndReturnCloseTheWindowTheCloseButtonOnlyHidesIt) {
    auto& whatsNew = make();
    whatsNew.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(whatsNew.window()));
    auto* great = whatsNew.window()->findChild<QPushButton*>("great");
    ASSERT_TRUE(great);
    great->click();
    // The window is gone, not just hidden: the controller has none until show() builds the next.
    EXPECT_FALSE(whatsNew.window());

    whatsNew.show();
    // Return destroys the window it is sent to; a QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<QWidget> window = whatsNew.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    pressReturn(*window);
    EXPECT_FALSE(whatsNew.window());

    whatsNew.show();
    whatsNew.window()->close();  // the title bar's button
    EXPECT_FALSE(whatsNew.window()->isVisible());
    // Closing from the title bar keeps the object, unlike the button and Return above.
    EXPECT_TRUE(whatsNew.window());
}

TEST_F(WhatsNewTest, TheBoxOfLinesIsLeftOutWhenThereAreNone) {
    // The view is built without a controller, so the lines can be chosen here instead of read from
    // the shipped files.
    UpdatedView empty("1.2", {}, nullptr);
    EXPECT_FALSE(empty.findChild<QWidget*>("notes"));
    EXPECT_TRUE(empty.findChild<QPushButton*>("great"));
    UpdatedView full("1.2", {"One", "Two"}, nullptr);
    EXPECT_TRUE(full.findChild<QWidget*>("notes"));
    EXPECT_EQ(full.findChild<QLabel*>("title")->text().toStdString(), "Cratel updated to version 1.2");
}

TEST_F(WhatsNewTest, HebrewReadsRightToLeftWithItsOwnLines) {
    setLook("he", "light");
    auto& whatsNew = make();
    whatsNew.show();
    QWidget& window = *whatsNew.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    const auto* title = window.findChild<QLabel*>("title");
    const auto* great = window.findChild<QPushButton*>("great");
    // Positions are mapped to the window because x() counts from the direct parent, which may be a
    // row inside it.
    EXPECT_LT(great->mapTo(&window, QPoint()).x(), window.width() / 2);  // "Great" on the left
    EXPECT_LT(title->mapTo(&window, QPoint()).x(), window.width() / 2);  // the icon at the right of the title
    bool hebrewLine = false;
    // The notes are read in the language set above. One label that starts with the first of them
    // is enough, and the list must not be empty for the index to hold.
    for (const QLabel* label : window.findChildren<QLabel*>())
        hebrewLine =
            hebrewLine || label->text().startsWith(QString::fromStdString(UpdatedWindowController::notes()[0]));
    EXPECT_TRUE(hebrewLine);
}

TEST_F(WhatsNewTest, Pictures) {
    for (const char* language : {"en", "he"}) {
        for (const char* appearance : {"light", "dark"}) {
            setLook(language, appearance);
            auto& whatsNew = make();
            whatsNew.show();
            QWidget& window = *whatsNew.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            settle();
            const testing::Picture picture(window, QString("whats-new-%1-%2").arg(language, appearance));
            // The measurements below read this picture, so an incomplete one ends the test.
            ASSERT_TRUE(picture.whole());
            EXPECT_EQ(picture.darkAt({2, 2}), appearance == std::string("dark"));
            EXPECT_EQ(picture.inkSide(*window.findChild<QLabel*>("title")), testing::startOf(language));
            // "Great" closes the window's last line, on the side it ends.
            const QWidget& great = *window.findChild<QPushButton*>("great");
            // A strip over the window's full width at the button's height. Its empty part gives
            // the side a meaning, which the button's own rectangle could not.
            const QRect lastLine(0, great.mapTo(&window, QPoint()).y(), window.width(), great.height());
            EXPECT_EQ(picture.inkSide(lastLine), testing::endOf(language));
        }
    }
}

}  // namespace
}  // namespace cratel
