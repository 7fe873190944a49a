// The "General" tab: each control shows its setting and stores a change at once, the rows
// that appear only in some states, the counts and states read again from their owners, and
// pictures of the whole tab in both languages and both looks.
#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/settings/ChoiceButton.h"
#include "main/settings/DeckPermissionView.h"
#include "main/settings/DesktopShortcutView.h"
#include "main/settings/GeneralTab.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SegmentedPicker.h"
#include "main/settings/SettingToggle.h"
#include "main/settings/SettingsPage.h"
#include "main/input/ShortcutRecorder.h"
#include "main/settings/ShortcutSection.h"
#include "main/settings/StartupSection.h"
#include "main/settings/Stepper.h"
#include "main/settings/UpdatesSection.h"
#include "main/ui/IconLabel.h"
#include "support/ui/UiTest.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;

class General : public testing::SettingsTest {
protected:
    // Builds the tab from the settings and fakes as they are at this moment. A test that needs a
    // certain state at the start sets it before this call; what it changes later must reach the
    // open tab by itself.
    GeneralTab& shown() {
        tab = std::make_unique<GeneralTab>(prefs, services());
        tab->resize(600, 640);
        tab->show();
        settle();
        return *tab;
    }
    // How many values were written to a setting from now on, equal ones included.
    template <typename T>
    std::shared_ptr<int> countWrites(Setting<T>& setting) {
        // The counter is shared because the callback stays in watches until the fixture is
        // destroyed, which is after the test body and its own pointer are gone. Subscribing does
        // not count the present value, so a test can expect exact numbers.
        auto writes = std::make_shared<int>(0);
        watches.push_back(setting.subscribeChanges([writes](const T&) { ++*writes; }));
        return writes;
    }
    static std::optional<size_t> selectedChoice(const std::vector<ChoiceButton*>& buttons) {
        std::optional<size_t> selected;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isSelected()) {
                // This asks whether the optional is empty, not whether the index is zero, so a
                // selected first button is noticed as well.
                EXPECT_FALSE(selected) << "two selected";
                selected = i;
            }
        return selected;
    }
    // The index of the section's row that holds `widget`.
    static int rowOf(SectionBox& section, QWidget* widget) {
        // A row may be the widget itself or a box around it, so both are tried. The index is the
        // place from top to bottom, which lets a test compare the order of two rows; -1 means that
        // no row holds the widget.
        for (int i = 0; i < section.rows()->count(); ++i)
            if (QWidget* row = section.rows()->itemAt(i)->widget(); row == widget || row->isAncestorOf(widget)) return i;
        return -1;
    }

    std::unique_ptr<GeneralTab> tab;
    // Declared after the tab and so destroyed before it; both go before the settings, which belong
    // to the base class.
    std::vector<Subscription> watches;
};

TEST_F(General, UpdateBannerComesWithAVersionWhileTheTabIsOpen) {
    GeneralTab& t = shown();
    EXPECT_FALSE(t.updateBanner()->isVisible());
    // The banner keeps index 0 even while hidden, so a version found later appears above
    // everything else without any row being inserted.
    QWidget* first = t.page()->stack()->itemAt(0)->widget();
    EXPECT_EQ(first, t.updateBanner()) << "the banner's place is at the top";

    updater.availableVersion = std::optional<std::string>("2.4");
    settle();
    EXPECT_TRUE(t.updateBanner()->isVisible());
    EXPECT_EQ(t.updateBannerTitle()->text(), "New version 2.4 is out");
    EXPECT_EQ(t.updateBanner()->findChild<QPushButton*>("updateNow")->text(), "Download…");
    QTest::mouseClick(t.updateBanner()->findChild<QPushButton*>("updateNow"), Qt::LeftButton);
    // The button goes through the same user check as the button in the updates section, which
    // raises this counter too.
    EXPECT_EQ(updateController.userChecks, 1);

    updater.availableVersion = std::nullopt;
    settle();
    EXPECT_FALSE(t.updateBanner()->isVisible());
}

TEST_F(General, LanguageAndLookButtonsSelectTheStoredValueOnly) {
    struct Case {
        std::string language, appearance;
        std::optional<size_t> languageButton, lookButton;
    };
    // The match is exact. An unknown "fr" selects nothing, and neither do "EN" and "Dark",
    // although they differ from known values only in case. No button is picked as a fallback.
    const std::vector<Case> cases = {
        {"en", "light", 0, 0},
        {"he", "dark", 1, 1},
        {"en", "system", 0, 2},
        {"fr", "sepia", std::nullopt, std::nullopt},
        {"EN", "Dark", std::nullopt, std::nullopt},
    };
    GeneralTab& t = shown();
    for (const auto& c : cases) {
        prefs.language = c.language;
        prefs.appearance = c.appearance;
        settle();
        t.refresh();  // a language change rebuilds the window; this tab alone stays
        EXPECT_EQ(selectedChoice(t.languageButtons()), c.languageButton) << c.language;
        EXPECT_EQ(selectedChoice(t.lookButtons()), c.lookButton) << c.appearance;
    }
}

TEST_F(General, PressingTheSelectedLookStoresItAgain) {
    prefs.appearance = "dark";
    GeneralTab& t = shown();
    const auto writes = countWrites(prefs.appearance);
    QTest::mouseClick(t.lookButtons()[1], Qt::LeftButton);
    // The write happens although the value is equal, so subscribers hear of the press. The toggles
    // for what happens after a load behave the other way: pressing the chosen one writes nothing.
    EXPECT_EQ(*writes, 1);
    EXPECT_EQ(prefs.appearance.get(), "dark");
    QTest::mouseClick(t.lookButtons()[2], Qt::LeftButton);
    EXPECT_EQ(prefs.appearance.get(), "system");
    QTest::mouseClick(t.languageButtons()[1], Qt::LeftButton);
    EXPECT_EQ(prefs.language.get(), "he");
}

TEST_F(General, AfterLoadTogglesActAsOneGroup) {
    const std::vector<std::pair<int64_t, std::vector<bool>>> cases = {
        {0, {true, false, false}},
        {1, {false, true, false}},
        {2, {false, false, true}},
        {3, {false, false, false}},
        {-1, {false, false, false}},
    };
    GeneralTab& t = shown();
    // Drawn and announced as one choice of three: round marks, radio buttons.
    for (RowToggle* toggle : t.afterLoadToggles()) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->role(), QAccessible::RadioButton);
        const QImage mark = toggle->grab(toggle->boxGeometry()).toImage();
        // A round mark leaves the pixel near the corner in the background colour. The next check
        // needs a pixel that differs from the corner, so an empty picture cannot pass as round.
        EXPECT_EQ(mark.pixel(1, 1), mark.pixel(0, 0)) << "a square box reaches into its corners";
        EXPECT_NE(mark.pixel(7, 7), mark.pixel(0, 0));
    }
    auto states = [&] {
        std::vector<bool> on;
        for (RowToggle* toggle : t.afterLoadToggles()) on.push_back(toggle->isChecked());
        return on;
    };
    // The stored number is the index of the toggle that is on. 3 and -1 lie outside the three and
    // turn all of them off.
    for (const auto& [stored, expected] : cases) {
        prefs.afterLoad = stored;
        settle();
        EXPECT_EQ(states(), expected) << stored;
    }

    prefs.afterLoad = int64_t{1};
    settle();
    // Counting starts after the value was set above, so that write is not included and zero means
    // that the click itself wrote nothing.
    const auto writes = countWrites(prefs.afterLoad);
    // A click on a checkable button would normally uncheck it. Here the mark must stay, or the
    // group would show no choice while the setting still holds 1.
    QTest::mouseClick(t.afterLoadToggles()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(*writes, 0) << "the chosen one cannot be turned off";
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    QTest::mouseClick(t.afterLoadToggles()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(prefs.afterLoad.get(), 2);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
}

// Each failure names its cause on this desktop and what still works; no button sends the user
// to a settings pane this desktop does not have.
TEST_F(General, ShortcutProblemsNameTheirLinuxCause) {
    using x11::Missing;
    using Result = x11::KeyGrabber::Result;
    // The two combos take different routes: this one depends on the grabber, the tap below on raw
    // key events. Each case can therefore break one route and leave the other working.
    const HotKeyCombo superShiftK(40, 0x300, "K", false, false);
    const HotKeyCombo altTwice(0, 0x800, "", true, false);
    struct Case {
        const char* what;
        HotKeyCombo stored;
        Result grab;
        Missing grabLacks;
        bool rawKeys;
        Missing rawLacks;
        std::string shown;  // the start of the warning; empty: none
    };
    // The case of a tap with raw keys has the grabber answer "taken" and still expects no warning,
    // since a tap does not depend on the grab. The reverse holds for ordinary combos: their cases
    // keep raw keys available and fail through the grabber alone.
    const std::vector<Case> cases = {
        {"grabbed", superShiftK, Result::grabbed, Missing::nothing, true, Missing::nothing, ""},
        {"taken", superShiftK, Result::taken, Missing::nothing, true, Missing::nothing,
         "Super+Shift+K is already taken by the desktop or another program. Click the shortcut button"},
        {"no X server", superShiftK, Result::unsupported, Missing::xServer, true, Missing::nothing,
         "No X server answers, so global shortcuts cannot work."},
        {"no such key", superShiftK, Result::unsupported, Missing::key, true, Missing::nothing,
         "This keyboard has no key for Super+Shift+K."},
        {"a tap with raw keys", altTwice, Result::taken, Missing::nothing, true, Missing::nothing, ""},
        {"a tap without XInput 2.1", altTwice, Result::grabbed, Missing::nothing, false, Missing::xInput21,
         "A shortcut of modifier keys only needs XInput 2.1, which this X server does not have."},
        {"a tap without an X server", altTwice, Result::grabbed, Missing::nothing, false, Missing::xServer,
         "No X server answers, so global shortcuts cannot work. Add a keyboard shortcut in your desktop's settings "
         "that runs cratel --toggle."},
    };
    GeneralTab& t = shown();
    ShortcutSection& s = *t.shortcut();
    for (const auto& c : cases) {
        // The fakes get their answers before registerCombo() runs, because that call is what puts
        // them to use. One tab serves all cases, so each case also shows that the warning of the
        // one before it is replaced or taken down.
        grabber.answer = c.grab;
        grabber.lacks = c.grabLacks;
        rawKeys.available = c.rawKeys;
        rawKeys.lacks = c.rawLacks;
        prefs.hotKey = c.stored;
        hotkeys.registerCombo(c.stored);
        settle();
        EXPECT_EQ(s.problemWarning()->isVisible(), !c.shown.empty()) << c.what;
        if (!c.shown.empty()) {
            // Only the start is compared, so a case pins the cause without repeating the whole
            // advice after it. The actual text is printed on failure, since a failed startsWith
            // shows just false.
            EXPECT_TRUE(s.problemWarning()->text().startsWith(q(c.shown)))
                << c.what << ": " << s.problemWarning()->text().toStdString();
        }
    }
    // The Wayland rows' button adds the shortcut to GNOME's list itself; it opens no pane.
    for (QPushButton* button : s.findChildren<QPushButton*>()) {
        // The allowed buttons are the reset button, those inside the recorder and those inside the
        // Wayland view. A button added anywhere else in the section fails here and has its text
        // printed.
        EXPECT_TRUE(button == s.resetButton() || s.recorder()->isAncestorOf(button) ||
                    s.desktopShortcut()->isAncestorOf(button))
            << button->text().toStdString();
    }

    s.recorderError = std::string("Use at least one modifier key");
    settle();
    EXPECT_TRUE(s.recorderWarning()->isVisible());
    // The last case above left its warning up, so both are present, and the recorder's message has
    // to stand above the one about the grab.
    EXPECT_LT(rowOf(s, s.recorderWarning()), rowOf(s, s.problemWarning()));
}

TEST_F(General, ResetStoresAltSpaceAndTheTakenWarningNamesIt) {
    prefs.hotKey = HotKeyCombo(40, 0x300, "K", false, false);
    GeneralTab& t = shown();
    EXPECT_EQ(t.shortcut()->resetButton()->text(), "Reset to Alt+Space");
    // Set after the tab is built and before the reset, so the warning can come only from
    // registering the new combo.
    grabber.answer = x11::KeyGrabber::Result::taken;  // the desktop holds Alt+Space
    const auto writes = countWrites(prefs.hotKey);
    // The tab only writes the setting; registering is done by whoever listens to it, here this
    // subscriber. The subscription is kept in a variable so that it lasts through both clicks.
    auto registered = prefs.hotKey.subscribeChanges([this](const HotKeyCombo& combo) { hotkeys.registerCombo(combo); });
    QTest::mouseClick(t.shortcut()->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prefs.hotKey.get(), HotKeyCombo::defaultCombo());
    ASSERT_TRUE(t.shortcut()->problemWarning()->isVisible());
    EXPECT_TRUE(t.shortcut()->problemWarning()->text().startsWith("Alt+Space is already taken"));
    QTest::mouseClick(t.shortcut()->resetButton(), Qt::LeftButton);
    // Two clicks, two writes, although the second stores what is already there. The subscriber
    // therefore registers the combo again, which gives a taken shortcut another try.
    EXPECT_EQ(*writes, 2) << "the same shortcut is written again";
}

TEST_F(General, DeckButtonsCallTheLoaderWithNoQuestion) {
    GeneralTab& t = shown();
    EXPECT_FALSE(t.deckPermission()->permission());
    // The buttons are siblings of the permission view, not its children, so the search starts from
    // its parent.
    auto* section = static_cast<QWidget*>(t.deckPermission()->parentWidget());
    for (auto* button : section->findChildren<QPushButton*>()) {
        if (button->text() == "Reset" || button->text() == "Show Cratel where the decks are…")
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The buttons are found by their English text, so a changed label would leave its call out of
    // this list. Both calls are there right after the clicks, with no dialog to answer in between.
    EXPECT_EQ(deckCalls, (std::vector<std::string>{"calibrate", "forget"}));
}

TEST_F(General, ResultLimitSelectsOnlyItsOwnSegment) {
    // The first five segments stand for 10 to 50 in steps of ten, so 30 is index 2, and the sixth
    // stores 0 and reads "All". 25, 100 and -10 match none and are not rounded to a neighbour.
    const std::vector<std::pair<int64_t, std::optional<size_t>>> cases = {
        {10, 0}, {30, 2}, {50, 4}, {0, 5}, {25, std::nullopt}, {100, std::nullopt}, {-10, std::nullopt},
    };
    GeneralTab& t = shown();
    for (const auto& [stored, segment] : cases) {
        prefs.maxResults = stored;
        settle();
        EXPECT_EQ(t.resultLimit()->selected(), segment) << stored;
    }
    QTest::mouseClick(t.resultLimit()->segment(5), Qt::LeftButton);
    EXPECT_EQ(prefs.maxResults.get(), 0);
    EXPECT_EQ(t.resultLimit()->segment(5)->text(), "All");
    QTest::mouseClick(t.resultLimit()->segment(1), Qt::LeftButton);
    EXPECT_EQ(prefs.maxResults.get(), 20);
}

TEST_F(General, SwitchesStoreTheirSettingAndHidingWaitsForAlwaysOnTop) {
    const std::vector<std::pair<const char*, Setting<bool>*>> switches = {
        {"showPaths", &prefs.showPaths},          {"showQuality", &prefs.showQuality},
        {"showBPM", &prefs.showBPM},              {"showKey", &prefs.showKey},
        {"preferQuality", &prefs.preferQuality},  {"alwaysOnTop", &prefs.alwaysOnTop},
        {"hideOnDeactivate", &prefs.hideOnDeactivate}, {"learningEnabled", &prefs.learningEnabled},
    };
    GeneralTab& t = shown();
    for (const auto& [name, setting] : switches) {
        SettingToggle* toggle = t.toggle(name);
        // The toggle is looked up by name and used right away, so a name that is not found has to
        // end the test here.
        ASSERT_NE(toggle, nullptr) << name;
        // Kept so that each switch is put back before the next one is tried. This matters for
        // alwaysOnTop: left on, it would grey hideOnDeactivate, the next in the list, and the
        // click on that would do nothing.
        const bool before = setting->get();
        EXPECT_EQ(toggle->isChecked(), before) << name;
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(setting->get(), !before) << name;
        *setting = before;
        settle();
        EXPECT_EQ(toggle->isChecked(), before) << name;
    }

    prefs.hideOnDeactivate = false;
    prefs.alwaysOnTop = true;
    settle();
    SettingToggle* hide = t.toggle("hideOnDeactivate");
    EXPECT_FALSE(hide->isEnabled());
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(prefs.hideOnDeactivate.get()) << "greyed: a click changes nothing";
    prefs.alwaysOnTop = false;
    settle();
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_FALSE(hide->isChecked()) << "the stored value, kept";
}

TEST_F(General, StepperStaysWithinTwoToTenAndLearningOffGreysOnlyIt) {
    // Set before the tab is built, one step above the lower limit, so a single click reaches 2 and
    // has to switch the minus button off.
    prefs.learnThreshold = int64_t{3};
    GeneralTab& t = shown();
    Stepper& stepper = *t.threshold();
    EXPECT_EQ(stepper.label()->text(), "3 times");
    QTest::mouseClick(stepper.decrement(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prefs.learnThreshold.get(), 2);
    EXPECT_EQ(stepper.label()->text(), "2 times");
    EXPECT_FALSE(stepper.decrement()->isEnabled());
    prefs.learnThreshold = int64_t{10};
    settle();
    // Each end disables only its own button. If both went off at 10, there would be no way back
    // down.
    EXPECT_FALSE(stepper.increment()->isEnabled());
    EXPECT_TRUE(stepper.decrement()->isEnabled());

    prefs.learningEnabled = false;
    settle();
    EXPECT_FALSE(t.thresholdRow()->isEnabled());
    // Switching learning off stops new picks from counting, but what was learned is still there,
    // so its count and the button that forgets it stay in use.
    EXPECT_TRUE(t.forgetButton()->isEnabled());
    EXPECT_TRUE(t.learnedLabel()->isEnabled());
}

TEST_F(General, LearnedCountFollowsTheThresholdAndForgetEmptiesIt) {
    // Each number is how often one track was picked, and a track is learned once it reaches the
    // threshold. At 3 that is 3, 5 and 8; at 4 only 5 and 8; at 2 all but the first.
    picks = {1, 2, 3, 5, 8};
    prefs.learnThreshold = int64_t{3};
    GeneralTab& t = shown();
    EXPECT_EQ(t.learnedLabel()->text(), "3 learned tracks");
    QTest::mouseClick(t.threshold()->increment(), Qt::LeftButton);
    settle();
    EXPECT_EQ(t.learnedLabel()->text(), "2 learned tracks") << "a higher threshold, fewer or as many";
    // Two clicks without settling in between must count as two steps, from 4 down to 2. The second
    // has to start from the value the first one stored.
    QTest::mouseClick(t.threshold()->decrement(), Qt::LeftButton);
    QTest::mouseClick(t.threshold()->decrement(), Qt::LeftButton);
    settle();
    EXPECT_EQ(t.learnedLabel()->text(), "4 learned tracks");
    prefs.learnThreshold = int64_t{8};
    settle();
    // Only the pick count of 8 reaches this threshold, which also brings out the singular form of
    // the label.
    EXPECT_EQ(t.learnedLabel()->text(), "1 learned track");
    prefs.learnThreshold = int64_t{2};
    settle();

    picks.push_back(9);  // learned while the tab stays open: not followed
    settle();
    EXPECT_EQ(t.learnedCount(), 4);
    t.hide();
    t.show();
    // There is no settling between showing and reading: the count must be fresh as soon as the tab
    // is shown. The new 9 joins 2, 3, 5 and 8.
    EXPECT_EQ(t.learnedCount(), 5) << "read again when shown";

    QTest::mouseClick(t.forgetButton(), Qt::LeftButton);
    EXPECT_EQ(t.learnedLabel()->text(), "0 learned tracks");
    EXPECT_EQ(generalCalls, std::vector<std::string>{"forget"});
}

// The switch is what the entry on disk does: a wish the entry does not carry out shows off,
// and nothing claims a working entry is blocked or needs a move.
TEST_F(General, LoginSwitchShowsTheEntryOnDisk) {
    using State = LoginItem::State;
    GeneralTab& t = shown();
    StartupSection& s = *t.startup();
    for (const State state : {State::on, State::off, State::needsApproval, State::notInApplications}) {
        loginState = state;
        // The signal is sent by hand to act out the user coming back to the program. That is the
        // moment to read the entry again, since it can be changed from outside while the tab is
        // open.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        const bool on = state == State::on;
        EXPECT_EQ(s.toggle()->isChecked(), on) << int(state);
        EXPECT_EQ(s.onNote()->isVisible(), on) << int(state);
        // All three states other than on are treated alike: the switch is off and this note is
        // visible, whatever the reason.
        EXPECT_EQ(s.applicationsNote()->isVisible(), !on) << int(state);
        EXPECT_TRUE(s.findChildren<QPushButton*>().empty()) << "no pane to open, no copy to show";
    }
}

TEST_F(General, AnEntryThatCouldNotBeWrittenAtStartShowsItsFailure) {
    // Set before the tab exists, since the failure happened earlier and must show without any
    // click.
    loginError = "Could not write the startup file.";
    StartupSection& s = *shown().startup();
    ASSERT_TRUE(s.errorLine()->isVisible());
    EXPECT_NE(s.errorLine()->text().toStdString().find("Could not write the startup file."), std::string::npos);
}

TEST_F(General, ARefusedLoginChangeShowsTheDesktopsWordsUntilTheNextUse) {
    GeneralTab& t = shown();
    StartupSection& s = *t.startup();
    EXPECT_FALSE(s.toggle()->isChecked());
    loginRefusal = "Permission denied";
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    // The click would have flipped the switch on its own, so after a refusal it has to be set back
    // from the login item's real state.
    EXPECT_FALSE(s.toggle()->isChecked()) << "the state the login item really has";
    ASSERT_TRUE(s.errorLine()->isVisible());
    EXPECT_EQ(s.errorLine()->text(), "Permission denied");

    loginRefusal.reset();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    EXPECT_TRUE(s.toggle()->isChecked());
    EXPECT_TRUE(s.onNote()->isVisible());
    EXPECT_FALSE(s.errorLine()->isVisible());
    // The refused attempt is in the list too: the second click asked again to switch on, because
    // the switch had gone back to off.
    EXPECT_EQ(generalCalls, (std::vector<std::string>{"login on", "login on"}));
}

TEST_F(General, UpdatesOfferTheMoveOnlyOutsideApplications) {
    GeneralTab& t = shown();
    UpdatesSection& u = *t.updates();
    EXPECT_FALSE(u.moveButton()->isVisible());
    EXPECT_FALSE(u.moveWarning()->isVisible());
    inApplications = false;
    // Where the program lies is read when the tab is shown, so hiding and showing it again is what
    // brings the new answer in.
    t.hide();
    t.show();
    ASSERT_TRUE(u.moveButton()->isVisible());
    QTest::mouseClick(u.moveButton(), Qt::LeftButton);
    EXPECT_EQ(generalCalls, std::vector<std::string>{"move"});

    EXPECT_FALSE(u.downloadsToggle()->isEnabled()) << "nothing is ever installed by the program";
    // A disabled toggle must still follow its setting, so the value is changed from outside here
    // and not by a click.
    updater.automaticallyDownloads = true;
    settle();
    EXPECT_TRUE(u.downloadsToggle()->isChecked()) << "its value is still shown";
    QTest::mouseClick(u.checksToggle(), Qt::LeftButton);
    EXPECT_FALSE(updater.automaticallyChecks.get());
    QTest::mouseClick(u.checkButton(), Qt::LeftButton);
    EXPECT_EQ(updateController.userChecks, 1);
}

// The whole tab, scrolled content and all, with every optional row that can show at once.
struct Look {
    const char* language;
    Appearance look;
    // The picture tests for the Wayland rows define a type of the same name; the unnamed namespace
    // keeps the two apart when both are linked into one program.
    std::string name() const { return std::string(language) + (look == Appearance::dark ? "Dark" : "Light"); }
};
void PrintTo(const Look& look, std::ostream* out) { *out << look.name(); }

class GeneralPictures : public General, public ::testing::WithParamInterface<Look> {};

TEST_P(GeneralPictures, WholeTab) {
    const Look& look = GetParam();
    // The language comes first: the texts made below with L(), such as the refusal, are built in
    // the language in force at that moment.
    prefs.language = look.language;
    prefs.panelColor = "#5B2A86";
    prefs.hotKey = HotKeyCombo(0, 0x800, "", true, false);
    prefs.alwaysOnTop = true;
    // Together with the double tap stored above, this makes registering fail, so the problem
    // warning is in the picture.
    rawKeys.available = false;  // no XInput 2.1
    hotkeys.registerCombo(prefs.hotKey.get());
    updater.availableVersion = std::optional<std::string>("2.4");
    picks = {3, 4, 9};
    loginState = LoginItem::State::off;
    loginRefusal = L("Could not write the autostart entry %@: %@", "/home/dj/.config/autostart/com.cratel.app.desktop",
                     "Permission denied");
    inApplications = false;

    QWidget window;
    Theme::apply(window, look.look);
    window.setLayoutDirection(look.language == std::string("he") ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout hands the tab to the window, which deletes it. The window is a local of this test
    // and is gone before the fixture's settings and fakes that the tab uses.
    auto* general = new GeneralTab(prefs, services());
    layout->addWidget(general);
    general->shortcut()->recorderError = L("Use at least one modifier key (Super, Ctrl, Alt, Shift) — or an F-key on its own.");
    window.resize(604, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The refusal text appears only as the answer to an attempt, so the switch has to be clicked.
    // This comes after the window is exposed, so that the click lands on a laid-out widget.
    QTest::mouseClick(general->startup()->toggle(), Qt::LeftButton);  // refused: the desktop's words show
    settle();
    // The content at its full height, as the scroll view would show it piece by piece.
    QWidget* content = general->page()->scrollArea()->widget();
    // The scroll area would clip its content to the window height of 560. Stretched to its size
    // hint, the content can be pictured in one piece, including what lies below the visible part.
    content->resize(content->width(), content->sizeHint().height());
    settle();
    const testing::Picture picture(*content, q("settings-general-full-" + look.name()));
    ASSERT_TRUE(picture.whole());
    EXPECT_EQ(picture.darkAt({2, 2}), look.look == Appearance::dark);
    // Every section shown is in the picture whole, its title at the start.
    int sections = 0;
    // Every widget inside is looked at, but only section boxes count, and of those only the ones
    // not hidden within the content. The number is thus taken from the tab itself.
    for (const QWidget* child : content->findChildren<QWidget*>())
        sections += dynamic_cast<const SectionBox*>(child) && child->isVisibleTo(content) ? 1 : 0;
    // A floor for the count: if no section were found, the comparison of titles with sections
    // below could pass as zero equals zero.
    EXPECT_GE(sections, 6);
    EXPECT_EQ(testing::expectSectionTitlesAtTheStart(picture, *content, look.language), sections);
}

// Both languages with both looks make four runs. Hebrew is the one laid out from right to left, so
// the check of titles at the start covers both edges.
INSTANTIATE_TEST_SUITE_P(Looks, GeneralPictures,
                         ::testing::Values(Look{"en", Appearance::light}, Look{"en", Appearance::dark},
                                           Look{"he", Appearance::light}, Look{"he", Appearance::dark}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace cratel
