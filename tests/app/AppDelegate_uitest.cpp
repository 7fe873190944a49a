// The shell: the start-up order and where it stops, the delayed openings, the reactions to
// settings, drives and other programs' signals, and the tray menu's rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>

#include "tests/app/ShellTest_ui.h"

namespace cratel {
namespace {

using Log = std::vector<std::string>;

class AppDelegateTest : public testing::ShellTest {};

// Compared entry by entry, so a step that moves fails the tests as surely as one that is missing.
// The "whats new" entry is left out because its text depends on whether the program has launched
// before; each test adds its own.
const Log kStartUp = {
    "accessory",   "offer move",       "join copies",    "close other copies", "hand over",
    "panel",       "tray icon",        "login item",     "shortcut handler",   "register Alt+Space",
    "indexer",     "libraries",        "sync language",  "updater",            "volumes",
    "observe toggle", "observe search", "observe checkForUpdates", "welcome try",
};

// The welcome is due exactly half a second after the launch: nothing at 0.49, the window at 0.50,
// and nothing more in the five seconds after. The launch is recorded in the settings before the
// welcome opens, so quitting in between still counts as having launched.
TEST_F(AppDelegateTest, FirstLaunchRunsEveryStepInOrderThenWelcomes) {
    launch();
    EXPECT_TRUE(launched);
    Log expected = kStartUp;
    expected.push_back("whats new (first launch)");
    EXPECT_EQ(take(), expected);
    EXPECT_TRUE(prefs.hasLaunchedBefore());
    advance(0.49);
    EXPECT_EQ(take(), Log{});
    advance(0.01);
    EXPECT_EQ(take(), Log{"welcome"});
    advance(5);
    EXPECT_EQ(take(), Log{});
}

// Without a tray the welcome window is the one place that says how to reach the program: it
// shows once on such a desktop, first launch or not.
TEST_F(AppDelegateTest, WithoutATrayTheWelcomeShowsOnce) {
    struct Launch {
        bool tray;
        bool welcome;
    };
    // With the first-launch reason gone, only the missing tray can bring the welcome. The four
    // launches share these settings: the first has a tray and shows nothing, the second has none
    // and shows it, the third has none but the notice is already recorded, and the fourth has a
    // tray again.
    prefs.setHasLaunchedBefore(true);
    for (const Launch& l : {Launch{true, false}, Launch{false, true}, Launch{false, false}, Launch{true, false}}) {
        trayHost = l.tray;
        launch();
        take();
        advance(0.5);
        EXPECT_EQ(take(), l.welcome ? Log{"welcome"} : Log{}) << "tray " << l.tray;
        // Ends this shell before the next launch, while the settings live on in the fixture as
        // they would on disk.
        delegate.reset();
    }
    EXPECT_TRUE(prefs.noTrayNoticeShown());
}

// Settings that could not be read leave a new user's settings: the user hears so, and where the
// old file lies, before the welcome.
TEST_F(AppDelegateTest, UnreadableSettingsAreToldWithWhereTheOldFileLies) {
    unreadableSettings = "/home/dj/.config/Cratel/defaults.json.corrupt-1700000000";
    launch();
    Log expected = kStartUp;
    expected.push_back("whats new (first launch)");
    expected.push_back("tell settings kept at /home/dj/.config/Cratel/defaults.json.corrupt-1700000000");
    EXPECT_EQ(take(), expected);
    advance(0.5);
    EXPECT_EQ(take(), Log{"welcome"});
}

TEST_F(AppDelegateTest, LaterLaunchWithAlwaysOnTopOpensThePanelAfterwards) {
    prefs.setHasLaunchedBefore(true);
    prefs.alwaysOnTop = true;
    launch();
    Log expected = kStartUp;
    expected.push_back("whats new (launched before)");
    EXPECT_EQ(take(), expected);
    advance(1.49);
    EXPECT_EQ(take(), Log{});
    advance(0.01);
    EXPECT_EQ(take(), Log{"show (field)"});
}

// Without a tray (as here) a failure nobody would otherwise learn of gets a window of its own.
std::vector<std::string> notices() {
    std::vector<std::string> texts;
    // A closed box may still exist as a widget, so only visible ones count. The order of
    // topLevelWidgets() is not defined, which is harmless as long as a test expects one notice at
    // a time.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "notice" && box->isVisible())
            texts.push_back(box->text().toStdString());
    return texts;
}

void closeNotices() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "notice") w->close();
    QApplication::processEvents();
}

// Covers the login item, whose failure is told during the launch, and the settings file, whose
// failures are told once per spell. A successful write ends a spell: failed, failed, written,
// failed gives two notices, for the first failure and the last.
TEST_F(AppDelegateTest, FailuresThatWouldGoUnseenAreTold) {
    loginItemError = "Could not write the startup file.";
    launch();
    EXPECT_EQ(notices(), std::vector<std::string>{"Cratel can't open at login: Could not write the startup file."});
    closeNotices();

    const std::string unsaved =
        "Cratel couldn't save your settings. Is the disk full? It tries again with your next change and when it quits.";
    // The launch has to have set this callback; the rest of the test plays the settings store by
    // calling it with true for a successful write and false for a failed one.
    ASSERT_TRUE(settingsWritten);
    settingsWritten(true);
    EXPECT_TRUE(notices().empty());
    settingsWritten(false);
    EXPECT_EQ(notices(), std::vector<std::string>{unsaved});
    closeNotices();
    settingsWritten(false);
    EXPECT_TRUE(notices().empty()) << "once per spell of failures";
    settingsWritten(true);
    settingsWritten(false);
    EXPECT_EQ(notices(), std::vector<std::string>{unsaved}) << "a new spell is told again";
    closeNotices();

    delegate.reset();
    EXPECT_FALSE(settingsWritten) << "the shell stops listening when it ends";
}

// Two seconds is past both the 0.5 second welcome and the 1.5 second panel opening, so a delayed
// step that outlived the shell would appear in the log or crash here.
TEST_F(AppDelegateTest, DelayedStepsDoNothingOnceTheShellIsGone) {
    prefs.alwaysOnTop = true;
    launch();
    take();
    delegate.reset();
    advance(2);
    EXPECT_EQ(take(), Log{});
}

TEST_F(AppDelegateTest, StopsEarlyWhenAMovedCopyStartsOrAnotherCopyRuns) {
    struct Case {
        bool moving, anotherCopyRuns;
        Log steps;
    };
    // The steps are the first two and the first five entries of kStartUp. A copy that is being
    // moved stops right after the offer; one that finds another copy running stops after handing
    // over to it.
    const Case cases[] = {
        {true, false, {"accessory", "offer move"}},
        {false, true, {"accessory", "offer move", "join copies", "close other copies", "hand over"}},
    };
    for (const Case& c : cases) {
        moving = c.moving;
        anotherCopyRuns = c.anotherCopyRuns;
        launch();
        EXPECT_FALSE(launched);
        EXPECT_EQ(take(), c.steps);
        EXPECT_EQ(delegate->panel(), nullptr);
        EXPECT_EQ(delegate->trayIcon(), nullptr);
        // A start that stops early must not use up the first launch, or the user would never get
        // the welcome. Panel and tray icon are null because both are made after the point where
        // these starts end.
        EXPECT_FALSE(prefs.hasLaunchedBefore());
        advance(2);
        EXPECT_EQ(take(), Log{});
    }
}

TEST_F(AppDelegateTest, OtherCopiesAndTheShortcutReachThePanel) {
    launch();
    take();
    reopenHandler();
    EXPECT_EQ(take(), Log{}) << "the reopening waits for the next turn";
    settle();
    EXPECT_EQ(take(), Log{"show (field)"});
    shortcut();
    welcomeTry();
    // No settle() is needed before this: unlike the reopening, the shortcut and the welcome
    // window's button act at once.
    EXPECT_EQ(take(), (Log{"toggle", "show (field)"}));
    panelOpensSettings();
    panelOpensSettings();
    // The settings window is made on the first request only; the second reuses it and just opens
    // it again.
    EXPECT_EQ(take(), (Log{"make settings", "open settings", "open settings"}));
    quitHandler();
    EXPECT_EQ(take(), Log{"quit"});
}

// The optional text has three cases: a word is searched for, no text opens the panel on its field,
// and an empty text still counts as a search, for "". The toggle signal disregards whatever text
// comes with it.
TEST_F(AppDelegateTest, SignalsFromOtherProgramsOpenThePanelOrCheckForUpdates) {
    launch();
    take();
    signalHandlers["search"](QString("house"));
    signalHandlers["search"](std::nullopt);
    signalHandlers["search"](QString(""));
    signalHandlers["toggle"](QString("ignored"));
    signalHandlers["checkForUpdates"](std::nullopt);
    EXPECT_EQ(take(), (Log{"show \"house\"", "show (field)", "show \"\"", "toggle", "check for updates"}));
}

TEST_F(AppDelegateTest, DrivesReloadTheRootsOnlyWhenExternalDrivesCount) {
    launch();
    take();
    prefs.includeExternalDrives = false;
    // Changing this setting reloads the roots on a later turn. Settling and emptying the log here
    // keeps that reload from being taken for the drive's effect.
    settle();
    take();
    delegate->volumeMounted("/media/dj/USB");
    EXPECT_EQ(take(), Log{"refresh libraries"});
    prefs.includeExternalDrives = true;
    settle();
    take();
    delegate->volumeMounted("/media/dj/USB");
    delegate->volumeUnmounted("/media/dj/USB");
    delegate->volumeUnmounted("");
    // Three calls give five entries. The mount reloads the roots and refreshes the libraries, the
    // unmount reports its path and refreshes, and the unmount with an empty path only refreshes,
    // as there is no folder to report.
    EXPECT_EQ(take(), (Log{"reload roots", "refresh libraries", "unmounted /media/dj/USB", "refresh libraries",
                           "refresh libraries"}));
}

TEST_F(AppDelegateTest, SettingsReactionsSkipTheCurrentValueAndRunOnALaterTurn) {
    launch();
    take();
    settle();
    EXPECT_EQ(take(), Log{}) << "subscribing reacts to nothing";

    prefs.searchWholeMac = false;
    prefs.includeExternalDrives = false;
    prefs.language = "he";
    EXPECT_EQ(take(), Log{}) << "these read the settings, so they wait a turn";
    settle();
    // Each setting queues its own reaction and they run in the order of the changes. Two settings
    // that both affect the roots therefore give two reloads; they are not merged.
    EXPECT_EQ(take(), (Log{"reload roots", "reload roots", "sync language"}));

    HotKeyCombo k{40, HotKeyCombo::command, "K", false, false};
    prefs.hotKey = k;
    EXPECT_EQ(take(), Log{"register Super+K"}) << "the shortcut takes the value the change carries, at once";

    prefs.appearance = "dark";
    settle();
    EXPECT_EQ(take(), Log{}) << "no settings window yet";
    delegate->openSettings();
    take();
    prefs.appearance = "light";
    prefs.language = "en";
    settle();
    // Now that a settings window exists, the same change of appearance restyles it, where before
    // it did nothing.
    EXPECT_EQ(take(), (Log{"restyle settings", "sync language"}));
    EXPECT_EQ(delegate->settingsWindow()->windowTitle(), "Cratel Settings");
}

// Counted from the first edit, folders change at 0.0, 0.1 and so on to 0.9, and the excluded
// folders once at 0.6. Each has its own half second of quiet, so the reloads are due at 1.1 for
// the excluded folders and at 1.4 for the folders. The loop ends at 1.0; the checks then fall at
// 1.35, 1.39 and 1.40.
TEST_F(AppDelegateTest, FolderEditsReloadTheRootsHalfASecondAfterTheLastOne) {
    prefs.setHasLaunchedBefore(true);
    launch();
    take();
    for (int i = 0; i < 10; ++i) {
        // The list grows by one each round, so every assignment is a real change and starts the
        // quiet time again.
        prefs.folders = std::vector<std::string>(size_t(i + 1), "/music");
        advance(0.1);
        if (i == 5) prefs.excluded = {"/music/old"};
    }
    EXPECT_EQ(take(), Log{}) << "still editing";
    advance(0.35);
    EXPECT_EQ(take(), Log{"reload roots"}) << "the excluded folders' own quiet time ended first";
    advance(0.04);
    EXPECT_EQ(take(), Log{});
    advance(0.01);
    EXPECT_EQ(take(), Log{"reload roots"});
    advance(2);
    EXPECT_EQ(take(), Log{});
}

// The rows' titles; "-" stands for a separator, "(off)" for a disabled row.
std::vector<std::string> rows(const QMenu& menu) {
    std::vector<std::string> out;
    for (const QAction* a : menu.actions()) {
        std::string row = a->isSeparator() ? "-" : a->text().toStdString();
        // Only an action's own shortcut gets brackets. The search row carries its global shortcut
        // inside the title, so it shows none.
        if (!a->shortcut().isEmpty()) row += " [" + a->shortcut().toString().toStdString() + "]";
        if (!a->isEnabled()) row += " (off)";
        out.push_back(row);
    }
    return out;
}

TEST_F(AppDelegateTest, TheMenuShowsCurrentValuesEachTimeItOpens) {
    // Fixes the digit grouping, so that 12345 reads "12,345" whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    launch();
    status.count.set(12345);
    status.scanning.set(true);
    delegate->refreshMenu();
    EXPECT_EQ(rows(*delegate->menu()), (std::vector<std::string>{
                                           "Open Search    Alt+Space",
                                           "Settings… [Ctrl+,]",
                                           "Always on Top",
                                           "Rescan Library",
                                           "Check for Updates…",
                                           "How to Use Cratel",
                                           "-",
                                           "Updating… (12,345 tracks) (off)",
                                           "Version 2.3 (off)",
                                           "-",
                                           "Quit Cratel [Ctrl+Q]",
                                       }));
    // Kept to compare the action pointers after the next refresh: equal lists mean that no row was
    // made anew.
    const QList<QAction*> made = delegate->menu()->actions();
    status.scanning.set(false);
    prefs.language = "he";
    settle();
    delegate->refreshMenu();
    EXPECT_EQ(delegate->menu()->actions(), made) << "the rows are updated in place, so an open menu stays open";
    const auto hebrew = rows(*delegate->menu());
    EXPECT_EQ(hebrew.size(), 11u);
    // Each title reads right to left in the left-to-right frame (ReadingOrder checks the order).
    const auto rtl = [](const std::string& title) { return "\u2067" + title + "\u2069"; };
    // The status row changes from "Updating…" to the plain count once scanning is false, and stays
    // disabled either way.
    EXPECT_EQ(hebrew[7], rtl(L("%@ tracks indexed", std::string("12,345"))) + " (off)");
    EXPECT_EQ(hebrew[10], rtl(L("Quit Cratel")) + " [Ctrl+Q]");
    EXPECT_NE(hebrew[10], "Quit Cratel [Ctrl+Q]");

    // A shortcut the desktop refused is not offered.
    prefs.language = "en";
    settle();
    shortcutWorks = false;
    delegate->refreshMenu();
    EXPECT_EQ(rows(*delegate->menu()).front(), "Open Search");
}

TEST_F(AppDelegateTest, MenuRowsCallTheirActions) {
    launch();
    take();
    delegate->refreshMenu();
    const auto actions = delegate->menu()->actions();
    // The rows are picked by their place in the menu listed in the test above, so a new row shifts
    // these numbers. Left out are Always on Top, the separators and the two disabled rows. Row 0
    // is triggered first yet logs last, because showing the panel is put off until the other
    // actions have run.
    for (int i : {0, 1, 3, 4, 5, 10}) actions[i]->trigger();
    settle();
    EXPECT_EQ(take(), (Log{"make settings", "open settings", "rescan", "check for updates", "welcome", "quit",
                           "show (field)"}));
}

}  // namespace
}  // namespace cratel
