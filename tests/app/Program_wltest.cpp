// The real program in a Wayland session, GNOME's and KDE Plasma's compositors
// each with its Xwayland: the panel opens by a bus signal, a second start and
// `cratel --toggle`, takes the keyboard, fills its rows from typed keys and
// hides when another window takes the keyboard; `cratel --toggle` starts the
// program when none runs; the GlobalShortcuts portal carries the shortcut; the
// tray icon goes to a StatusNotifierItem host where one runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <fstream>

#include "support/TempDir.h"
#include "support/ui/FakePortal.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"
#include "tests/app/RealProgram_ui.h"

// Xlib last: its macros (Status, Bool) break Qt's headers.
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::panelHeight;
using testing::readFile;
using testing::run;
using testing::sendSignal;
using testing::waitFor;

QString compositorName() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop && QString(desktop) == "KDE" ? "kwin" : "mutter";
}

// The window that has the keyboard, as xdotool numbers windows.
QString activeWindow() {
    const QString line = run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    bool ok = false;
    const qulonglong id = line.section("# ", 1).trimmed().section(',', 0, 0).toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

QString panelWindow(qint64 pid) {
    for (const testing::ProgramWindow& w : testing::visibleWindows(pid))
        if (w.width == 700) return w.id;
    return {};
}

class WaylandProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::desktop()->wayland());
        for (const char* name : {"Deep House Groove", "House Of Strings", "Techno Drive"})
            std::ofstream(music.file(std::string(name) + ".mp3")) << std::string(4096, '\0');
        testing::writeProfile(home.configHome(), {{"folders", {music.path()}}});
    }
    void TearDown() override {
        for (QProcess* p : {&program, &other}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished();
        }
    }
    void start(const QStringList& args = {}) {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(CRATEL_PROGRAM, args);
        ASSERT_TRUE(program.waitForStarted());
    }
    bool indexed() const {
        return readFile(home.cacheHome() + "/Cratel/index.txt").find("Deep House Groove") != std::string::npos;
    }
    bool panelShown() const { return panelHeight(program.processId()) > 0; }
    bool panelHasKeyboard() const {
        const QString panel = panelWindow(program.processId());
        return !panel.isEmpty() && activeWindow() == panel;
    }
    int toggleFromOutside() { return QProcess::execute(CRATEL_PROGRAM, {"--toggle"}); }

    testing::IsolatedHome home;
    testing::TempDir music;
    QProcess program, other;
};

TEST_F(WaylandProgram, PanelOpensTakesTheKeyboardFillsItsRowsAndHidesOnFocusLoss) {
    // Another X program's window, in front and with the keyboard, as a DJ program's would be.
    other.start(CRATEL_FAKE_DJ, {"--wm-class", "Notes", "--window", "200,120,900,600"});
    ASSERT_TRUE(other.waitForStarted());
    QString notes;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto windows = testing::visibleWindows(other.processId());
            if (!windows.empty()) notes = windows.front().id;
            return !notes.isEmpty();
        },
        10'000));
    start();
    ASSERT_TRUE(waitFor([&] { return indexed(); }, 30'000)) << "the index was never written";
    run("xdotool", {"windowactivate", notes});

    sendSignal({"com.cratel.toggle"});
    ASSERT_TRUE(waitFor([&] { return panelShown(); }, 10'000)) << "the bus signal did not open the panel";
    EXPECT_TRUE(waitFor([&] { return panelHasKeyboard(); }, 5'000)) << "the panel did not get the keyboard";
    const int empty = panelHeight(program.processId());
    testing::FakeInput keys;
    for (const char* key : {"h", "o", "u", "s", "e"}) keys.tap(key);
    EXPECT_TRUE(waitFor([&] { return panelHeight(program.processId()) > empty; }, 10'000))
        << "typing filled no rows (panel height " << panelHeight(program.processId()) << ")";
    testing::saveWindowScreenshot(panelWindow(program.processId()), "wayland-" + compositorName() + "-panel");
    testing::saveCompositorScreenshot("wayland-" + compositorName() + "-screen");

    // The other window takes the keyboard back: the panel goes.
    run("xdotool", {"windowactivate", notes});
    EXPECT_TRUE(waitFor([&] { return !panelShown(); }, 10'000)) << "the panel stayed after losing the keyboard";

    // A second start hands over to this copy, which shows its panel.
    QProcess second;
    second.start(CRATEL_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(15'000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return panelShown() && panelHasKeyboard(); }, 10'000))
        << "a second start did not bring the panel with the keyboard";

    // What a desktop keyboard shortcut runs: closes the panel, then opens it
    // again.
    EXPECT_EQ(toggleFromOutside(), 0);
    EXPECT_TRUE(waitFor([&] { return !panelShown(); }, 10'000)) << "--toggle did not close the panel";
    EXPECT_EQ(toggleFromOutside(), 0);
    EXPECT_TRUE(waitFor([&] { return panelShown() && panelHasKeyboard(); }, 10'000))
        << "--toggle did not open the panel with the keyboard";
}

// A click on a Wayland window is no raw press an X program can see: the panel hears of it as its
// loss of the keyboard. kwin hands the keyboard to a window when its scripting asks; mutter has
// no such door, and no pointer of Xwayland's reaches a Wayland window.
TEST_F(WaylandProgram, TheKeyboardGoingToAWaylandWindowHidesThePanel) {
    if (compositorName() != "kwin") GTEST_SKIP() << "only kwin can hand the keyboard to a window from outside";
    other.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("GDK_BACKEND", "wayland");  // a native Wayland window, not one of Xwayland's
        return env;
    }());
    other.start("zenity", {"--info", "--text", "A Wayland program"});
    ASSERT_TRUE(other.waitForStarted());
    start();
    ASSERT_TRUE(waitFor([&] { return indexed(); }, 30'000));
    sendSignal({"com.cratel.toggle"});
    ASSERT_TRUE(waitFor([&] { return panelShown() && panelHasKeyboard(); }, 10'000));

    testing::TempDir scripts;
    const std::string script = scripts.file("activate.js");
    std::ofstream(script) << "const all = workspace.clientList();\n"
                             "for (let i = 0; i < all.length; ++i)\n"
                             "    if (all[i].resourceClass == 'zenity') workspace.activeClient = all[i];\n";
    const auto kwin = [](const QString& method, const QStringList& args) {
        return run("dbus-send", QStringList{"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                            "org.kde.kwin.Scripting." + method} +
                                    args);
    };
    // zenity maps its window a moment after it starts: ask until the panel goes.
    EXPECT_TRUE(waitFor(
        [&] {
            kwin("loadScript", {"string:" + QString::fromStdString(script), "string:activate"});
            kwin("start", {});
            kwin("unloadScript", {"string:activate"});
            return waitFor([&] { return !panelShown(); }, 1000);
        },
        15'000))
        << "the panel stayed after a Wayland window took the keyboard";
}

TEST_F(WaylandProgram, ToggleStartsTheProgramWithItsPanelWhenNoneRuns) {
    start({"--toggle"});
    EXPECT_TRUE(waitFor([&] { return panelShown() && panelHasKeyboard(); }, 20'000))
        << "the started program did not open its panel";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// KDE Plasma offers the portal; here a stand-in on the session bus grants what
// is asked.
TEST_F(WaylandProgram, ThePortalCarriesTheShortcut) {
    testing::FakeGlobalShortcutsPortal portal;
    ASSERT_TRUE(portal.ok());
    start();
    ASSERT_TRUE(waitFor([&] { return !portal.bound.empty(); }, 15'000)) << "the shortcut was never bound";
    EXPECT_EQ(portal.bound.back().id, "toggle-search");
    EXPECT_EQ(portal.bound.back().preferredTrigger, "ALT+space");
    EXPECT_EQ(portal.bound.back().description, "Open the Cratel search");

    portal.activate();
    EXPECT_TRUE(waitFor([&] { return panelShown(); }, 10'000)) << "the desktop's shortcut did not open the panel";
    portal.activate();
    EXPECT_TRUE(waitFor([&] { return !panelShown(); }, 10'000)) << "the desktop's shortcut did not close the panel";
}

TEST_F(WaylandProgram, TheTrayIconGoesToAStatusNotifierHost) {
    testing::FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.ok());
    start();
    EXPECT_TRUE(waitFor([&] { return !watcher.items.isEmpty(); }, 15'000)) << "no tray item registered";
}

// Neither compositor keeps an XEmbed tray, and no StatusNotifierItem host runs here: the
// program is told there is no tray.
TEST_F(WaylandProgram, WithoutAStatusNotifierHostThereIsNoTray) {
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace
}  // namespace cratel
