// Showing and hiding, built alone on a bare panel: the steps it asks of the rest of the panel
// and in which order, the closing rules, and the focus kept through drags and deck loads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "main/panel/PanelVisibility.h"
#include "support/x11/FakeButtonPresses.h"
#include "tests/panel/PanelPartsTest.h"

namespace cratel::testing {
namespace {

// Replaces the rest of the panel with steps that only write their names to a log, so the log shows
// which steps ran and in which order.
class PanelVisibilityOnItsOwn : public PanelPartsTest {
protected:
    void SetUp() override {
        PanelPartsTest::SetUp();
        // The step keeps only the pointer to its name, which is enough because the names are
        // string literals and live as long as the program.
        auto step = [this](const char* name) { return [this, name] { log.push_back(name); }; };
        visibility = std::make_unique<PanelVisibility>(
            PanelVisibility::Views{panel, *field}, presses, prefs,
            PanelVisibility::Steps{
                .placeForOpening = step("place"),
                .presenting = step("presenting"),
                .layout = step("layout"),
                .searchAgain = step("search"),
                .updateFooter = step("footer"),
                .hiding = step("hiding"),
                .hidden = step("hidden"),
                .flash = [this](const QString& message) { log.push_back("flash " + message.toStdString()); },
            });
        // With the visibility object as the receiver, Qt drops this connection when that object is
        // destroyed, so the panel can still lose focus during the teardown.
        QObject::connect(&panel, &SearchPanel::deactivated, visibility.get(), &PanelVisibility::deactivated);
    }
    void TearDown() override {
        visibility.reset();
        PanelPartsTest::TearDown();
    }
    // Clears the log at the end, so a test sees only the steps after the opening. A failed ASSERT
    // here leaves this helper but not the test that called it.
    void showActive() {
        visibility->show(QString("house"));
        settle();
        // Activation comes from the window system in real time, so moving the manual clock cannot
        // bring it about.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        log.clear();
    }
    // Runs only what is due now. A close that waits for its moment stays queued until the test
    // moves the clock.
    void activateOther() {
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        settle();
    }

    x11::FakeButtonPresses presses;
    QWidget other;
    std::vector<std::string> log;
    std::unique_ptr<PanelVisibility> visibility;
};

TEST_F(PanelVisibilityOnItsOwn, OpeningAsksTheRestOfThePanelInOrderAndWatchesPresses) {
    visibility->show(QString("house"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"place", "presenting", "layout", "search", "footer"}));
    EXPECT_EQ(field->text(), "house");
    // The whole text is selected, so the next key typed replaces the old query.
    EXPECT_EQ(field->selectedText(), "house");
    EXPECT_TRUE(visibility->userInteracted());
    EXPECT_TRUE(presses.running);
    log.clear();
    // Closing here also clears the text, which is why a search follows the "hidden" step. The
    // presses are watched only while the panel is open.
    visibility->toggle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(presses.running);
    EXPECT_EQ(log, (std::vector<std::string>{"hiding", "hidden", "search"})) << "the text went";
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(PanelVisibilityOnItsOwn, ClosingFollowsAlwaysOnTopForceAndTheAfterLoadSetting) {
    struct Case {
        bool alwaysOnTop, force, keepText;
        int afterLoad;
        bool staysOpen;
        const char* textAfter;
    };
    // An unforced close respects Always on Top, a forced one does not. The text is cleared unless
    // the caller keeps it or afterLoad is 1, and a panel that stays open keeps its text.
    const Case cases[] = {
        {false, false, false, 0, false, ""},      {false, false, false, 1, false, "house"},
        {false, false, true, 2, false, "house"},  {true, false, false, 0, true, "house"},
        {true, true, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alwaysOnTop << c.force << c.keepText << c.afterLoad);
        prefs.alwaysOnTop = c.alwaysOnTop;
        prefs.afterLoad = c.afterLoad;
        visibility->show(QString("house"));
        // Lets the reaction to Always on Top run now, since it opens the panel on a later turn and
        // could otherwise undo the close below.
        settle();
        visibility->hide(c.keepText, c.force);
        EXPECT_EQ(panel.isVisible(), c.staysOpen);
        EXPECT_EQ(field->text().toStdString(), c.textAfter);
        // Puts the panel back to closed and empty for the next case. Without force a panel still
        // on top would stay open.
        prefs.alwaysOnTop = false;
        visibility->hide(false, true);
        field->clear();
        settle();
    }
}

TEST_F(PanelVisibilityOnItsOwn, TurningAlwaysOnTopOnOpensThePanelOnALaterTurn) {
    prefs.alwaysOnTop = true;
    EXPECT_FALSE(panel.isVisible());
    settle();
    EXPECT_TRUE(panel.isVisible());
    prefs.alwaysOnTop = false;
    settle();
    EXPECT_TRUE(panel.isVisible()) << "turning it off closes nothing";
    visibility->toggleAlwaysOnTop();
    EXPECT_TRUE(prefs.alwaysOnTop.get());
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("flash Always on Top is on", 0), 0u) << log.back();
}

TEST_F(PanelVisibilityOnItsOwn, ADeckLoadTakesThePanelAsideAndBringsItBackFocused) {
    showActive();
    visibility->stepAsideForDeckLoad();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(visibility->isDeckLoading());
    EXPECT_EQ(field->text(), "house") << "no closing ran";
    EXPECT_TRUE(log.empty());
    visibility->returnAfterDeckLoad();
    settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(visibility->isDeckLoading());
    // The clock has not moved since the return, so the end of the kept focus can be compared
    // exactly.
    EXPECT_EQ(visibility->keepFocusUntil(), clock.now() + dispatch::seconds(1.5));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    EXPECT_EQ(field->cursorPosition(), 5) << "the caret after the text";
}

TEST_F(PanelVisibilityOnItsOwn, LosingTheKeyboardClosesOnlyWhenNothingHoldsThePanel) {
    showActive();
    visibility->holdFocus({});
    activateOther();
    // The delayed close is due between 0.04 and 0.06 seconds, as the end of this test shows, so
    // 0.06 is long enough for it to have run.
    wait(0.06);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isActiveWindow()) << "within the kept moment the focus comes back";
    // Now 0.06 + 1.5 = 1.56 seconds have passed since the hold began, so the next checks depend on
    // the setting and the drag alone.
    wait(1.5);
    prefs.hideOnDeactivate = false;
    activateOther();
    wait(0.1);
    EXPECT_TRUE(panel.isVisible()) << "the setting is off";
    prefs.hideOnDeactivate = true;
    visibility->setDragging(true);
    // The other window is active already, so no new loss of focus would come by itself and the
    // test reports it by hand.
    visibility->deactivated();
    wait(0.1);
    EXPECT_TRUE(panel.isVisible()) << "a drag runs";
    visibility->setDragging(false);
    visibility->deactivated();
    wait(0.04);
    EXPECT_TRUE(panel.isVisible()) << "the close waits a moment";
    wait(0.02);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelVisibilityOnItsOwn, APressElsewhereClosesUnlessADragRuns) {
    showActive();
    // A press carries no position of its own here, so the pointer is first moved 40 pixels beyond
    // the corner of the panel.
    QCursor::setPos(panel.frameGeometry().bottomRight() + QPoint(40, 40));
    visibility->setDragging(true);
    presses.press();
    EXPECT_TRUE(panel.isVisible());
    visibility->setDragging(false);
    presses.press();
    EXPECT_FALSE(panel.isVisible());
    // The panel is closed by now, so this press must not run the closing steps a second time.
    presses.press();
    EXPECT_EQ(log, (std::vector<std::string>{"hiding", "hidden", "search"})) << "once";
}

}  // namespace
}  // namespace cratel::testing
