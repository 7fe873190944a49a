// The panel's controller on Qt's offscreen platform: searching as the user types, the panel's
// size, the closing rules, focus, the footer and the settings it follows. Queues and the clock
// move only when the test says so.
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "main/core/Prefs.h"
#include "main/index/Indexer.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/PanelLayout.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/ui/Theme.h"
#include "support/ui/PaletteChanges.h"
#include "support/ui/UiTest.h"
#include "tests/panel/PanelTest.h"

namespace cratel {
namespace {

// Shortcuts for reaching the panel's parts, and a key press that leaves no queued work behind, so
// a test can check the outcome on the next line.
class ControllerTest : public testing::PanelTest {
protected:
    SearchFieldEditor& field() { return panel().field(); }
    SearchPanel& window() { return panel().panel(); }
    std::vector<std::string> resultNames() {
        std::vector<std::string> names;
        for (const auto& r : panel().results()) names.push_back(r.track()->name());
        return names;
    }
    // As X11 delivers a key held with Ctrl: no printable text comes with it.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The event is built with empty text and sent straight to the field; no release follows
        // it.
        if (mods.testFlag(Qt::ControlModifier)) {
            QKeyEvent press(QEvent::KeyPress, k, mods);
            QApplication::sendEvent(&field(), &press);
        } else {
            QTest::keyClick(&field(), Qt::Key(k), mods);
        }
        settle();
    }
};

TEST_F(ControllerTest, OnlyTheNewestSearchFillsTheList) {
    panel().show();
    settle();
    // Both keystroke bursts start their searches before either scan runs.
    QTest::keyClicks(&field(), "techno");
    // Selecting all makes the next letter replace "techno"; without it the field would read
    // "technohouse".
    field().selectAll();
    QTest::keyClicks(&field(), "house");
    // Both scans get to run here, so a late answer to "techno" has its chance to overwrite the
    // list.
    settle();
    EXPECT_EQ(field().text(), "house");
    const auto names = resultNames();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_NE(name, "Techno Night");
    EXPECT_EQ(panel().list().model()->rowCount(), static_cast<int>(names.size()));
    EXPECT_EQ(panel().list().selectedRows(), std::vector<int>{0});
    EXPECT_EQ(panel().search().displayTokens(), std::vector<std::string>{"house"});
    // rfind() from position 0 tests only the start of the footer, so what follows the count may
    // vary.
    EXPECT_EQ(footerText().rfind(std::to_string(names.size()) + " results", 0), 0u) << footerText();
}

TEST_F(ControllerTest, PanelSizesToItsResultsUnderAFixedTopEdge) {
    window().move(40, 120);
    panel().show();
    // Moved again after showing, so the checks below start from (40, 120) whatever place showing
    // chose.
    window().move(40, 120);
    settle();
    // The window is as tall as a full list needs, whatever it holds now. A row is 46 pixels high
    // with its folder and 34 without.
    const QSize window9(700, PanelLayout::compute(Theme::maxVisibleRows, 46).height);
    ASSERT_EQ(window().size(), window9);
    const QSize store = window().backingStore()->size();
    // The shape shows the part in use; the window and its backing store keep their size.
    auto expectShown = [&](int height, const char* when) {
        EXPECT_EQ(window().shownHeight(), height) << when;
        EXPECT_EQ(window().mask().boundingRect(), QRect(0, 0, 700, height)) << when;
        EXPECT_EQ(window().shape(), window().mask()) << when;
        EXPECT_EQ(window().geometry().topLeft(), QPoint(40, 120)) << when;
    };
    // 88 is the height without any rows; a search that finds nothing comes back to it below.
    expectShown(88, "empty");
    type("house");
    const size_t n = panel().results().size();
    ASSERT_GT(n, 0u);
    // The expected height comes from the number of results found, so the test does not depend on
    // how many tracks match.
    expectShown(PanelLayout::compute(n, 46).height, "grown");
    EXPECT_EQ(window().size(), window9);
    EXPECT_EQ(window().backingStore()->size(), store);
    EXPECT_TRUE(panel().list().isVisibleTo(&window()));
    // A change of row height is different from a change of row count: here the window itself is
    // resized, because a full list of 34-pixel rows needs less room.
    home.prefs().showPaths = false;
    settle();
    expectShown(PanelLayout::compute(n, 34).height, "shorter rows");
    EXPECT_EQ(window().size(), QSize(700, PanelLayout::compute(Theme::maxVisibleRows, 34).height));
    type("zzzz");
    expectShown(88, "no results");
    EXPECT_FALSE(panel().list().isVisibleTo(&window()));
}

TEST_F(ControllerTest, ClosingFollowsAlwaysOnTopForceAndTheAfterLoadSetting) {
    // The first four fields go into the settings and into hide(); the last two are what must be
    // seen afterwards.
    struct Case {
        bool alwaysOnTop, force, keepText;
        int afterLoad;
        bool staysOpen;
        const char* textAfter;
    };
    // Without keepText the afterLoad value decides: 1 keeps the text, 0 and 2 clear it. Always on
    // top without force refuses to close and leaves the text alone; with force it closes, and the
    // text follows the same rule as before.
    const Case cases[] = {
        {false, false, false, 0, false, ""},   {false, false, false, 2, false, ""},
        {false, false, false, 1, false, "house"}, {false, false, true, 0, false, "house"},
        {true, false, false, 0, true, "house"}, {true, true, false, 0, false, ""},
        {true, true, false, 1, false, "house"},
    };
    for (const auto& c : cases) {
        home.prefs().alwaysOnTop = c.alwaysOnTop;
        home.prefs().afterLoad = c.afterLoad;
        panel().show(QString("house"));
        settle();
        panel().visibility().hide(c.keepText, c.force);
        settle();
        // The label spells the case in digits: "1101" is on top, forced, text not kept, afterLoad
        // 1.
        const std::string label = std::to_string(c.alwaysOnTop) + std::to_string(c.force) +
                                  std::to_string(c.keepText) + std::to_string(c.afterLoad);
        EXPECT_EQ(window().isVisible(), c.staysOpen) << label;
        EXPECT_EQ(field().text().toStdString(), c.textAfter) << label;
        // The watch for presses elsewhere has to live exactly as long as the panel is open.
        EXPECT_EQ(panel().visibility().clickMonitorInstalled(), c.staysOpen) << label;
        // Each case must start closed and empty. Always on top goes off first, the forced hide
        // closes a panel that stayed open, and clear() removes text that afterLoad 1 or keepText
        // left behind.
        home.prefs().alwaysOnTop = false;
        settle();
        panel().visibility().hide(false, true);
        field().clear();
    }
}

TEST_F(ControllerTest, TogglingClosesEvenAboveEverything) {
    home.prefs().alwaysOnTop = true;
    settle();  // turning it on opens the panel
    EXPECT_TRUE(window().isVisible());
    // Unlike a plain hide(), toggle() gets past always on top.
    panel().toggle();
    EXPECT_FALSE(window().isVisible());
    panel().toggle();
    EXPECT_TRUE(window().isVisible());
    // Opening by toggle counts as the user's own act.
    EXPECT_TRUE(panel().visibility().userInteracted());
}

TEST_F(ControllerTest, APressElsewhereClosesThePanel) {
    panel().show();
    settle();
    ASSERT_TRUE(presses.running);
    // The press carries no position here, so the cursor is put in place before each one.
    QCursor::setPos(window().shownFrame().center());
    presses.press();
    EXPECT_TRUE(window().isVisible()) << "a press on the panel itself";
    // From here the cursor stays outside the panel and one setting at a time holds it open, so
    // each refusal has a single cause.
    QCursor::setPos(2, 790);
    home.prefs().hideOnDeactivate = false;
    presses.press(3);
    EXPECT_TRUE(window().isVisible()) << "the setting is off";
    home.prefs().hideOnDeactivate = true;
    home.prefs().alwaysOnTop = true;
    presses.press();
    EXPECT_TRUE(window().isVisible()) << "always on top";
    home.prefs().alwaysOnTop = false;
    // With both settings back to normal the same kind of press closes the panel, which shows that
    // the refusals above came from the settings.
    presses.press(2);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(presses.running) << "the watch ends with the panel";

    // The window reaches below the part it shows; a press there lands on what lies underneath.
    panel().show();
    settle();
    // The point is 40 pixels below the shown part. The assertion makes sure it is still inside the
    // window, so a test against the window's geometry instead of its shown frame would wrongly
    // keep the panel open.
    QCursor::setPos(window().shownFrame().center().x(), window().shownFrame().bottom() + 40);
    ASSERT_TRUE(window().geometry().contains(QCursor::pos()));
    presses.press();
    EXPECT_FALSE(window().isVisible()) << "a press below the panel's shown part";
}

TEST_F(ControllerTest, LosingTheKeyboardClosesUnlessFocusIsBeingKept) {
    // A second window of the same program takes the keyboard, which is enough for the panel to
    // become inactive.
    QWidget other;
    other.setObjectName("otherWindow");
    auto activateOther = [&] {
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        settle();
    };
    panel().show(QString("house"));
    QApplication::processEvents();
    settle();
    ASSERT_TRUE(window().isActiveWindow());

    // The deadline is on the test's clock, so it passes only through wait().
    panel().visibility().setKeepFocusUntil(clock.now() + dispatch::seconds(1.5));
    // The caret is put at 0 so that finding it at 5, the length of "house", proves it was moved on
    // return.
    field().setCursorPosition(0);
    activateOther();
    wait(0.06);
    QApplication::processEvents();
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().isActiveWindow()) << "the focus came back";
    EXPECT_EQ(field().cursorPosition(), 5) << "with the caret after the text";
    EXPECT_FALSE(field().hasSelectedText());

    // The clock now stands at 0.06 + 1.5 = 1.56 seconds, past the 1.5 second deadline, so the next
    // loss of focus counts.
    wait(1.5);
    activateOther();
    // The two waits bracket the delay: still open at 0.04 seconds, closed by 0.06. Focus that
    // returns within it can therefore save the panel.
    wait(0.04);
    EXPECT_TRUE(window().isVisible()) << "the close waits a moment";
    wait(0.02);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ControllerTest, APressOnTheInactivePanelTakesTheKeyboardBack) {
    // Without this the panel would close on losing the keyboard and there would be nothing left to
    // press.
    home.prefs().hideOnDeactivate = false;
    panel().show(QString("house"));
    QApplication::processEvents();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    settle();
    ASSERT_FALSE(window().isActiveWindow());
    // The point is measured up from the shown bottom edge, since that edge moves with the number
    // of results.
    QTest::mousePress(&panel().background(), Qt::LeftButton, {}, QPoint(300, window().shownHeight() - 14));
    QTest::mouseRelease(&panel().background(), Qt::LeftButton, {}, QPoint(300, window().shownHeight() - 14));
    QApplication::processEvents();
    EXPECT_TRUE(window().isActiveWindow());
    EXPECT_TRUE(field().hasFocus());
}

TEST_F(ControllerTest, IndexChangesSearchAgainOnlyWhileTextIsShown) {
    // Plays the part of the indexer: swaps in a snapshot with one more matching track and a higher
    // version, updates the count, then announces the change. The snapshot is in place before
    // onChange(), so a search it starts sees the new track.
    const auto grown = [&] {
        auto tracks = snapshot->tracks();
        tracks.push_back(testing::audioTrack("/music/House Music All Night.mp3"));
        snapshot = std::make_shared<IndexSnapshot>(std::move(tracks), snapshot->version() + 1);
        status.assign(status.count, static_cast<int64_t>(snapshot->size()));
        indexer.onChange();
        settle();
    };
    panel().show(QString("house"));
    settle();
    const size_t before = panel().results().size();
    // The new name contains "house", so a repeated search must find exactly one more result.
    grown();
    EXPECT_EQ(panel().results().size(), before + 1);
    panel().visibility().hide(false, false);
    settle();
    grown();
    EXPECT_TRUE(panel().results().empty()) << "hidden: only the footer follows";
    // The track added while hidden still reaches the footer's count, although the result list
    // stays empty.
    EXPECT_EQ(footerText().rfind("6 tracks indexed", 0), 0u) << footerText();
}

TEST_F(ControllerTest, EscapeClearsTheTextThenCloses) {
    panel().show(QString("house"));
    settle();
    ASSERT_FALSE(panel().results().empty());
    // With text in the field Escape only clears it; closing takes another press.
    key(Qt::Key_Escape);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(field().text().isEmpty());
    EXPECT_TRUE(panel().results().empty()) << "the empty field lists the pins, of which there are none";
    // The field is already empty, so this press asks to close, and always on top refuses it. The
    // same press succeeds once the setting is off.
    home.prefs().alwaysOnTop = true;
    key(Qt::Key_Escape);
    EXPECT_TRUE(window().isVisible());
    home.prefs().alwaysOnTop = false;
    key(Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ControllerTest, ArrowsMoveTheSelectionWithinTheList) {
    panel().show(QString("house"));
    settle();
    const int last = static_cast<int>(panel().results().size()) - 1;
    // With a single result Down could not move, and the checks below would mean nothing.
    ASSERT_GE(last, 1);
    // Up on the first row stays there and does not wrap round to the last.
    key(Qt::Key_Up);
    EXPECT_EQ(panel().list().selectedRows(), std::vector<int>{0});
    key(Qt::Key_Down);
    EXPECT_EQ(panel().list().selectedRows(), std::vector<int>{1});
    // The list is shorter than a page, so paging stops at its ends instead of running past them.
    key(Qt::Key_PageDown);
    EXPECT_EQ(panel().list().selectedRows(), std::vector<int>{last});
    key(Qt::Key_PageUp);
    EXPECT_EQ(panel().list().selectedRows(), std::vector<int>{0});
    // A widget reports focus only while its window is active, so the check is waived for an
    // inactive one.
    EXPECT_TRUE(field().hasFocus() || !window().isActiveWindow());
}

TEST_F(ControllerTest, CtrlShortcutsActOnThePanel) {
    // A reference, so reveals made later in the test show up in it.
    const auto& revealed = workspace.revealed;
    int settingsOpened = 0;
    QObject::connect(&panel(), &SearchPanelController::settingsRequested, [&] { ++settingsOpened; });
    panel().show(QString("house"));
    settle();
    ASSERT_FALSE(panel().results().empty());
    // The path is copied first, because revealing a track closes the panel and its results may go
    // with it.
    const std::string first(panel().results()[0].track()->path());
    key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    key(Qt::Key_R, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(revealed.empty()) << "with Alt or Super it is not the panel's";
    // Shift is allowed beside Ctrl, while Alt and Super above were not. One reveal with one path
    // is expected, so the refused presses must not have left anything behind.
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(revealed, std::vector<std::vector<std::string>>{{first}});
    EXPECT_FALSE(window().isVisible());

    // Turning this on also opens the panel again after the reveal closed it.
    home.prefs().alwaysOnTop = true;
    settle();
    key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(window().isVisible()) << "settings do not close a panel kept on top";
    // Ctrl+W is a forced close, unlike Escape, which respects always on top.
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window().isVisible()) << "Ctrl+W closes it all the same";
}

TEST_F(ControllerTest, ShiftArrowsLoadADeckOnlyWithResults) {
    panel().show(QString("zzzz"));  // no DJ program runs: a deck load says so in the footer
    settle();
    // The caret goes to the end so that Shift-Left has a letter to select.
    field().setCursorPosition(4);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_FALSE(panel().search().footerFlashing());
    EXPECT_EQ(field().selectedText(), "z") << "without results Shift-Left selects text";
    field().selectAll();
    QTest::keyClicks(&field(), "house");
    settle();
    // Extra modifiers must not be ignored: Shift with Right alone would load the right deck.
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(panel().search().footerFlashing()) << "Ctrl-Shift-Right is no deck load";
    // The footer message is the sign that the key reached the deck load, since nothing can be
    // loaded without a DJ program.
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(footerText(), "Open Mixxx, Serato, Traktor or rekordbox to load to a deck");
}

TEST_F(ControllerTest, FlashesRestoreOnTheirOwnClock) {
    // Kept before the first flash, as this is the text that has to come back.
    const std::string normal = footerText();
    panel().search().flashFooter("one");
    EXPECT_EQ(footerText(), "one");
    EXPECT_TRUE(panel().search().footerFlashing());
    // The first flash is due to end about 1.8 seconds after it began. "two" starts at 1.0, is
    // still there at 1.79 and gone at 1.81, so it shows for only about 0.8 seconds: a second flash
    // does not extend the first one's clock.
    wait(1.0);
    panel().search().flashFooter("two");
    wait(0.79);
    EXPECT_EQ(footerText(), "two");
    wait(0.02);  // the first flash's restore replaces the second message
    EXPECT_EQ(footerText(), normal);
    EXPECT_FALSE(panel().search().footerFlashing());
    // The colour is checked as well, so a restore that brought back only the text would fail.
    EXPECT_EQ(panel().footer().palette().color(QPalette::WindowText),
              Theme::tertiaryLabel(window().palette()));
}

TEST_F(ControllerTest, FooterFollowsTheIndexAndTheSettings) {
    // The count is set directly, which tests the grouping of digits without building a million
    // tracks.
    status.assign(status.count, int64_t{1234567});
    status.assign(status.scanning, true);
    settle();
    EXPECT_EQ(footerText(),
              "1,234,567 tracks indexed · updating library…   ·   Alt+Space to open/close   ·   drag to the screen edge "
              "to dock   ·   Cratel 9.9");
    shortcutWorks = false;  // the desktop holds Alt+Space
    // The updating note goes with the end of the scan, and the shortcut hint is left out rather
    // than promising a key that does not work.
    status.assign(status.scanning, false);
    settle();
    EXPECT_EQ(footerText(), "1,234,567 tracks indexed   ·   drag to the screen edge to dock   ·   Cratel 9.9");
    home.prefs().language = "he";
    settle();
    EXPECT_EQ(field().placeholderText(), "חפש שירים…");
    EXPECT_EQ(footerText().rfind("1,234,567 שירים במנוע", 0), 0u) << footerText();
    // In a right-to-left layout Qt mirrors left and right alignment, so the side is compared after
    // visualAlignment() has resolved it. The mask drops the vertical flags.
    const QLabel& footer = panel().footer();
    EXPECT_EQ(QStyle::visualAlignment(footer.layoutDirection(), footer.alignment()) &
                  (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter),
              Qt::AlignRight)
        << "Hebrew footers sit on the right";
}

TEST_F(ControllerTest, UpdateBadgeAndGearTooltipFollowTheFoundVersion) {
    version = std::optional<std::string>("2.0");
    settle();
    // isHidden() asks about the badge's own state; isVisible() would also be false merely because
    // the panel is not open.
    EXPECT_FALSE(panel().updateBadge().isHidden());
    EXPECT_EQ(testing::shown(panel().gear().toolTip()).text, "New version 2.0 is out – open Settings to download it");
    version = std::nullopt;
    settle();
    EXPECT_TRUE(panel().updateBadge().isHidden());
    EXPECT_EQ(testing::shown(panel().gear().toolTip()).text, "Settings (Ctrl+,)");
}

// The caret of an empty field stands where the text will begin: on the right in Hebrew, by
// the right-aligned placeholder; typed Latin text moves it to the left.
TEST_F(ControllerTest, AnEmptyHebrewFieldHasItsCaretOnTheRight) {
    home.prefs().language = "he";
    settle();
    panel().show();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // Where the caret is drawn: the line is placed when the field paints.
    auto caretX = [&] {
        field().repaint();
        return field().inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    EXPECT_GT(caretX(), field().width() / 2) << "caret at " << caretX() << " of " << field().width();
    type("house");
    EXPECT_LT(caretX(), field().width() / 2);
    // Five presses remove the five letters of "house", so the field becomes empty by editing, with
    // the language unchanged.
    for (int i = 0; i < 5; ++i) QTest::keyClick(&field(), Qt::Key_Backspace);
    settle();
    EXPECT_GT(caretX(), field().width() / 2);
}

TEST_F(ControllerTest, FieldMenuEndsWithAlwaysOnTop) {
    for (bool on : {false, true}) {
        home.prefs().alwaysOnTop = on;
        // The caller owns the menu. It is built anew for each state, so the check mark is read
        // from the setting at that moment.
        std::unique_ptr<QMenu> menu(field().makeContextMenu());
        const auto actions = menu->actions();
        // Checked before indexing from the end, since the line below reads the last item but one.
        ASSERT_GE(actions.size(), 3);
        EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
        QAction* item = actions.back();
        EXPECT_EQ(item->text(), "Always on Top");
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_GT(actions.size(), 4) << "the editing items come first";
    }
    home.prefs().alwaysOnTop = false;
    std::unique_ptr<QMenu> menu(field().makeContextMenu());
    // Triggering the item itself, not the setting, shows that the menu is connected to the
    // setting, the footer message and the panel's opening.
    menu->actions().back()->trigger();
    settle();
    EXPECT_TRUE(home.prefs().alwaysOnTop.get());
    EXPECT_EQ(footerText(), "Always on Top is on: the search bar stays open above every app");
    EXPECT_TRUE(window().isVisible()) << "turning it on opens the panel";
}

TEST_F(ControllerTest, BackgroundTintFollowsTheColourSetting) {
    home.prefs().panelColor = "#336699";
    settle();
    const auto tint = panel().background().look().tint;
    ASSERT_TRUE(tint.has_value());
    // Only red, green and blue are compared here, because the tint carries an opacity of its own,
    // checked next with room for rounding.
    EXPECT_EQ(tint->rgb(), QColor(0x33, 0x66, 0x99).rgb());
    EXPECT_NEAR(tint->alphaF(), 0.88, 0.005);
    // A custom colour also decides the text colours: this blue counts as dark.
    EXPECT_TRUE(Theme::isDark(window().palette()));
    home.prefs().panelColor = "dark";
    settle();
    // "dark" and "light" choose an appearance and are not colours to paint, so no tint remains.
    EXPECT_FALSE(panel().background().look().tint.has_value());
    const QColor darkBorder = panel().background().look().border;
    home.prefs().panelColor = "light";
    settle();
    EXPECT_NE(panel().background().look().border, darkBorder);
    // The light ground stays a little short of pure white.
    EXPECT_LT(panel().background().look().material.lightness(), 255);
}

using testing::PaletteChanges;

TEST_F(ControllerTest, OneColourChangeReThemesAndReTintsOnceAtOnce) {
    // The counters are attached before the change, so they count from it alone.
    PaletteChanges panelChanges(window()), backgroundChanges(panel().background());
    home.prefs().panelColor = "#336699";
    // Checked before settle(): the tint must be there as soon as the setting is assigned.
    ASSERT_TRUE(panel().background().look().tint.has_value());
    EXPECT_EQ(panel().background().look().tint->rgb(), QColor(0x33, 0x66, 0x99).rgb());
    settle();
    // Counted after settle(), so a second pass left in a queue would show up as 2.
    EXPECT_EQ(panelChanges.count, 1);
    EXPECT_EQ(backgroundChanges.count, 1);
}

TEST_F(ControllerTest, APlaceTheWindowManagerPicksJustAfterShowingIsUndone) {
    panel().show();
    settle();
    window().move(300, 200);  // our own moves set the place
    // A move the window system makes on its own arrives as the window manager's would.
    auto windowSystemMoves = [&](QPoint to) {
        // Goes to the native window beneath the widget, and so does not count as the panel's own
        // move.
        window().windowHandle()->setPosition(to);
        QCoreApplication::processEvents();
    };
    windowSystemMoves({0, 0});
    EXPECT_EQ(window().pos(), QPoint(300, 200));
    // By 0.6 seconds more the panel has stopped defending its place.
    wait(0.6);
    windowSystemMoves({10, 20});
    EXPECT_EQ(window().pos(), QPoint(10, 20)) << "later moves are the window manager's to make";
}

TEST_F(ControllerTest, DraggingTheBackgroundMovesThePanelAndReportsOnlyRealDrags) {
    panel().show();
    settle();
    PanelBackgroundView& background = panel().background();
    std::vector<QPoint> drops;
    // The controller's own handler is set aside so that drops are only recorded, and put back at
    // the end.
    const auto controllerDrop = background.onDragEnded;
    background.onDragEnded = [&](QPoint at) { drops.push_back(at); };
    struct Case {
        QPoint moved;
        bool reported;
    };
    // The limit for a real drag lies between (2, -1) and (2, -2). Below it the window still
    // follows the pointer, but no drop is reported, so a slightly shaky click is not taken for a
    // drag.
    for (const Case c : {Case{{2, -1}, false}, Case{{2, -2}, true}, Case{{0, 0}, false}, Case{{-40, 25}, true}}) {
        const QPoint origin = window().pos();
        const QPoint start = window().geometry().topLeft() + QPoint(300, 70);  // on the footer line
        // The cursor is moved along with the events, so the position in an event and
        // QCursor::pos() agree.
        QCursor::setPos(start);
        QTest::mousePress(&background, Qt::LeftButton, {}, background.mapFromGlobal(start));
        QCursor::setPos(start + c.moved);
        // Built by hand so that it says the left button is held, and with global coordinates,
        // since the window moves under the pointer and local ones shift with it.
        QMouseEvent move(QEvent::MouseMove, QPointF(background.mapFromGlobal(start + c.moved)),
                         QPointF(start + c.moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&background, &move);
        // The window has already moved, so the release point is mapped again from global
        // coordinates.
        QTest::mouseRelease(&background, Qt::LeftButton, {}, background.mapFromGlobal(start + c.moved));
        EXPECT_EQ(window().pos(), origin + c.moved) << c.moved.x() << "," << c.moved.y();
        EXPECT_EQ(drops.size() == 1, c.reported) << c.moved.x() << "," << c.moved.y();
        if (c.reported) {
            // The drop is reported in global coordinates, where the pointer was let go.
            EXPECT_EQ(drops[0], start + c.moved);
        }
        // Emptied so that the next case sees only its own drop.
        drops.clear();
    }
    // A release with no press before it reports nothing.
    QTest::mouseRelease(&background, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(drops.empty());
    background.onDragEnded = controllerDrop;
}

}  // namespace
}  // namespace cratel
