// The shortcut rows only a Wayland session shows: what the grab still reaches, the keys the
// desktop's portal granted, the button that adds the shortcut to GNOME's keyboard shortcuts and
// what it did, the way by hand elsewhere, and double taps said to be X11-only; with pictures in
// both languages and both looks.
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/settings/DesktopShortcutView.h"
#include "main/settings/GeneralTab.h"
#include "main/settings/ShortcutSection.h"
#include "main/ui/IconLabel.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/ui/UiTest.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;
using Availability = shortcuts::GlobalShortcuts::Availability;

// As a GNOME binding this combo has to read "<Shift><Super>k": the letter turns to lower case and
// the modifiers become bracketed names in that order.
const HotKeyCombo commandShiftK(40, 0x300, "K", false, false);
const HotKeyCombo optionTwice(0, 0x800, "", true, false);
// The command is compared word for word with the one in the GNOME entry, quotes included, while
// the texts on screen show only the short form cratel --toggle.
const std::string toggle = "'/opt/Cratel/bin/cratel' '--toggle'";

class DesktopShortcut : public testing::SettingsTest {
protected:
    // The order matters. The view goes first because it was built on hotkeys. Then hotkeys lets go
    // of desktop, which is a member of this class and so is destroyed before the inherited hotkeys
    // that would still point at it.
    ~DesktopShortcut() override {
        window.reset();
        hotkeys.useDesktopShortcuts(nullptr);
    }
    // The view in a window, as the shortcut section holds it.
    DesktopShortcutView& shown(bool wayland, bool portal, bool gnome) {
        // Without the portal, hotkeys is given no desktop shortcuts at all. With it, the fake is
        // attached before the view is built, and a test can still change its availability and
        // granted keys afterwards.
        if (portal) hotkeys.useDesktopShortcuts(&desktop);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* view = new DesktopShortcutView(
            prefs, hotkeys,
            {.waylandSession = wayland, .custom = gnome ? &custom : nullptr, .toggleCommand = toggle});
        layout->addWidget(view);
        window->resize(560, 300);
        window->show();
        settle();
        return *view;
    }
    // Only what the user can see: a widget hidden inside a shown parent counts as hidden.
    static bool seen(QWidget* w) { return w->isVisibleTo(w->window()); }

    testing::FakeGlobalShortcuts desktop;
    testing::FakeCustomShortcuts custom;
    std::unique_ptr<QWidget> window;
};

TEST_F(DesktopShortcut, AnX11SessionShowsNone) {
    // Portal and GNOME list are both on offer here, so the session type alone can be what hides
    // the view.
    DesktopShortcutView& v = shown(false, true, true);
    EXPECT_FALSE(seen(&v));
}

TEST_F(DesktopShortcut, TheKeysThePortalGrantedAreShown) {
    DesktopShortcutView& v = shown(true, true, true);
    desktop.availability = Availability::available;
    settle();
    EXPECT_TRUE(seen(v.granted()));
    EXPECT_EQ(v.granted()->text(), q(L("The desktop has not granted a shortcut yet: it may ask you to choose one.")));
    // The portal can be available before it has granted any keys. The first text covers that gap,
    // and this grant replaces it with one that names the keys.
    desktop.granted = std::string("Alt+Space");
    settle();
    EXPECT_EQ(v.granted()->text(), "The desktop opens the search with Alt+Space, whichever window has the keyboard.");
    EXPECT_FALSE(seen(v.addButton())) << "the portal carries it: nothing to add";
    EXPECT_FALSE(seen(v.byHand()));
    EXPECT_TRUE(v.note()->text().contains("X11 program"));
}

TEST_F(DesktopShortcut, WithoutThePortalGnomeGetsTheShortcutFromTheButton) {
    prefs.hotKey = HotKeyCombo::defaultCombo();
    DesktopShortcutView& v = shown(true, true, true);
    // Availability has not been set yet, and undecided is not the same as unavailable: an early
    // button could add a second shortcut next to one the portal is about to grant.
    EXPECT_FALSE(seen(v.addButton())) << "shown before the desktop said whether it has the portal";
    desktop.availability = Availability::unavailable;
    settle();
    ASSERT_TRUE(seen(v.addButton()));
    EXPECT_FALSE(seen(v.granted()));
    EXPECT_FALSE(seen(v.result()));

    v.addButton()->click();
    settle();
    // ASSERT rather than EXPECT, because the lines below index entries[0] and must not run on an
    // empty list.
    ASSERT_EQ(custom.entries.size(), 1u);
    EXPECT_EQ(custom.entries[0].name, "Open the Cratel search");
    EXPECT_EQ(custom.entries[0].command, toggle);
    EXPECT_EQ(custom.entries[0].binding, "<Alt>space");
    EXPECT_TRUE(seen(v.result()));
    EXPECT_TRUE(v.result()->text().contains("runs “cratel --toggle”")) << v.result()->text().toStdString();
    EXPECT_FALSE(seen(v.addButton())) << "GNOME already has these keys";

    // New keys: GNOME's entry is out of date until the button is pressed again.
    prefs.hotKey = commandShiftK;
    settle();
    // The stored entry still says <Alt>space while the setting is now Shift+Super+K. That mismatch
    // brings the button back and takes down the old success text.
    EXPECT_TRUE(seen(v.addButton()));
    EXPECT_FALSE(seen(v.result()));
    custom.writable = false;
    v.addButton()->click();
    settle();
    // A failed write has to be reported in the same result line that success uses, and the next
    // press must be able to succeed once the list is writable again.
    EXPECT_EQ(v.result()->text(), q(L("Could not add the shortcut to GNOME's keyboard shortcuts.")));
    custom.writable = true;
    v.addButton()->click();
    settle();
    // Still one entry after the second successful press: the old binding is replaced, not joined
    // by a second entry that would leave both key combinations active.
    ASSERT_EQ(custom.entries.size(), 1u);
    EXPECT_EQ(custom.entries[0].binding, "<Shift><Super>k");
}

TEST_F(DesktopShortcut, ElsewhereTheTextSaysWhatToAddByHand) {
    // With neither portal nor GNOME list there is no answer to wait for, so the instructions show
    // without any availability being set.
    DesktopShortcutView& v = shown(true, false, false);
    EXPECT_TRUE(seen(v.byHand()));
    EXPECT_TRUE(v.byHand()->text().contains("cratel --toggle"));
    EXPECT_FALSE(seen(v.addButton()));
    EXPECT_FALSE(seen(v.granted()));
}

TEST_F(DesktopShortcut, DoubleTapsAreSaidToBeX11Only) {
    prefs.hotKey = optionTwice;
    // GNOME is present on purpose: the button would be offered for an ordinary combo, so its
    // absence comes from the double tap alone.
    DesktopShortcutView& v = shown(true, false, true);
    EXPECT_TRUE(v.note()->text().startsWith("Double taps and modifier chords work only in an X11 session"));
    EXPECT_FALSE(seen(v.addButton())) << "a desktop shortcut cannot be a double tap";
    EXPECT_FALSE(seen(v.byHand()));
}

struct Look {
    const char* language;
    Appearance look;
    // The result, such as "enDark", ends up in test names as well as picture names. GoogleTest
    // accepts only letters, digits and underscores there, and each name must be unique in the
    // suite.
    std::string name() const { return std::string(language) + (look == Appearance::dark ? "Dark" : "Light"); }
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// Look would be printed as raw bytes.
void PrintTo(const Look& look, std::ostream* out) { *out << look.name(); }

class DesktopShortcutPictures : public DesktopShortcut, public ::testing::WithParamInterface<Look> {};

// The whole shortcut section in a Wayland session on GNOME, before and after the button was
// pressed, and with a double tap chosen.
TEST_P(DesktopShortcutPictures, ShortcutSection) {
    const Look& look = GetParam();
    prefs.language = look.language;
    // The default combo gives the pictures "offer" and "added", the double tap gives "tap": three
    // for each look. The default comes first, while custom is still empty, so the button is there
    // to be offered.
    for (const HotKeyCombo& combo : {HotKeyCombo::defaultCombo(), optionTwice}) {
        prefs.hotKey = combo;
        QWidget window;
        Theme::apply(window, look.look);
        window.setLayoutDirection(look.language == std::string("he") ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&window);
        auto* section = new ShortcutSection(prefs, hotkeys, nullptr,
                                            {.waylandSession = true, .custom = &custom, .toggleCommand = toggle});
        layout->addWidget(section);
        window.resize(580, 10);
        window.show();
        settle();
        // A failed ASSERT in here leaves only the lambda, not the test, so the remaining pictures
        // are still tried.
        const auto picture = [&](const std::string& kind) {
            // The height is asked for again before each picture, because pressing the button swaps
            // rows and changes how much room the section needs. The height of 10 set earlier is
            // only a start.
            window.resize(580, window.sizeHint().height());
            settle();
            const testing::Picture shot(window, q("settings-wayland-shortcut-" + kind + "-" + look.name()));
            ASSERT_TRUE(shot.whole());
            EXPECT_EQ(shot.darkAt({2, 2}), look.look == Appearance::dark);
            EXPECT_EQ(testing::expectSectionTitlesAtTheStart(shot, window, look.language), 1);
        };
        // A double tap cannot become a desktop shortcut, so there is no button to press and no
        // second state to picture.
        if (combo.usesModifierTap()) {
            picture("tap");
            continue;
        }
        picture("offer");
        section->desktopShortcut()->addButton()->click();
        settle();
        picture("added");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, DesktopShortcutPictures,
                         ::testing::Values(Look{"en", Appearance::light}, Look{"en", Appearance::dark},
                                           Look{"he", Appearance::light}, Look{"he", Appearance::dark}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace cratel
