// The first run on a desktop whose window manager holds Alt+Space, as openbox does as installed
// (and GNOME, KDE, Xfce, Cinnamon and MATE do): nothing offers the refused shortcut, the welcome
// window's first step holds the recorder, and a shortcut recorded there works and is what the
// tray row and the footer show. Once in this process with the shell's own parts, once with the
// real program driven from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <nlohmann/json.hpp>

#include "main/app/AppDelegate.h"
#include "main/core/AppResources.h"
#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/input/HotKeyManager.h"
#include "main/input/ShortcutRecorder.h"
#include "main/input/ShortcutRecorderButton.h"
#include "main/library/TempoFix.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/SearchEngine.h"
#include "main/ui/Theme.h"
#include "main/welcome/AppWindow.h"
#include "main/welcome/KeyCaps.h"
#include "main/welcome/WelcomeView.h"
#include "main/welcome/WelcomeWindowController.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/x11/X11Keyboard.h"
#include "support/TempDir.h"
#include "support/desktop/FakeColorScheme.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"
#include "support/x11/FakeKeyboard.h"
#include "support/x11/SessionPresses.h"
#include "tests/app/RealProgram_ui.h"
#include "tests/panel/PanelTest.h"
// Last: Xlib's macros break the Qt headers.
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::waitFor;

// A loaded machine can take seconds to map a window.
constexpr int slowDesktop = 20000;

// Both tests wait until the stored shortcut equals this value, so it has to describe the same keys
// that typeCtrlAltK presses. Change one without the other and the waits for the recording run out.
const HotKeyCombo ctrlAltK(40, HotKeyCombo::control | HotKeyCombo::option, "K", false, false);

// Stands in for the desktop's tray: without one QSystemTrayIcon::isSystemTrayAvailable() answers
// false. The callers start it before the shell or the program and take a result of 0 or less as a
// failed start.
pid_t startTray() {
    return testing::desktop()->start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                      "150", "--height", "30", "--SetDockType", "true"});
}

// Ctrl+Alt+K as a hand types it.
void typeCtrlAltK(testing::FakeInput& input) {
    // The modifiers must already be down when K is tapped, and both are let go again afterwards:
    // one left held would change the meaning of the next click or key the test sends.
    input.press("Control_L");
    input.press("Alt_L");
    input.tap("k");
    input.release("Alt_L");
    input.release("Control_L");
}

// The search panel as the shell reaches it.
class ControllerPanel final : public AppDelegate::Panel {
public:
    // Borrows the fixture's controller. The shell owns this adapter but not the controller behind
    // it, so the controller has to outlive the shell.
    explicit ControllerPanel(SearchPanelController& controller) : controller_(controller) {}
    void toggle() override { controller_.toggle(); }
    void show(const std::optional<QString>& query) override { controller_.show(query); }
    QAction* alwaysOnTopItem(QObject* parent) override { return controller_.alwaysOnTopItem(parent); }

private:
    SearchPanelController& controller_;
};

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.ok());
        ASSERT_GT(startTray(), 0);
        Theme::install(app(), &scheme);
        // The expected texts below are English, so the language is fixed here instead of coming
        // from the machine.
        home.prefs().language = "en";
        snapshot = std::make_shared<IndexSnapshot>(
            std::vector<TrackPtr>{testing::audioTrack("/music/Deep House Mix.mp3")}, 1);
        // The engine asks for the snapshot through the fixture and keeps working on searchQueue,
        // which is why TearDown drains that queue before it lets the engine go.
        engine = std::make_unique<SearchEngine>([this] { return snapshot; },
                                                SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()},
                                                searchQueue);
        SearchPanelController::Environment env =
            testing::homeEnvironment(home, status, tempoFix, session.presses, version);
        // A plain pointer: the fixture keeps the ownership, so the controller must be gone before
        // the engine is.
        env.engine = engine.get();
        env.currentVersion = [] { return std::string("2.3"); };
        env.workspace = &desktop::DesktopWorkspace::shared();
        // Asked of the hotkey manager at call time, not fixed at setup. The footer can so leave
        // the shortcut out while it is refused and name it once a recorded one is registered.
        env.shortcutWorks = [this] { return hotkeys.working(); };
        controller = std::make_unique<SearchPanelController>(std::move(env));
    }
    void TearDown() override {
        // The order follows who points at whom: the shell holds the adapter onto the controller
        // and callbacks into the welcome window, and the controller holds a plain pointer to the
        // engine. Users go first, what they use goes after.
        delegate.reset();
        welcome.reset();
        controller.reset();
        searchQueue.sync([] {});  // a scan still running finishes before its engine goes
        engine.reset();
        // The theme was installed with a colour scheme that is a member of this fixture, so it is
        // taken out before that member is destroyed.
        Theme::install(app(), nullptr);
    }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

    // The shell with the parts this test is about: the shortcut on the X server, the panel,
    // the tray icon and the welcome window; every other step does nothing.
    AppDelegate::Services services() {
        AppDelegate::Services s;
        s.prefs = &home.prefs();
        s.status = &status;
        s.currentVersion = [] { return std::string("2.3"); };
        auto nothing = [] {};
        s.becomeAccessory = s.closeOtherCopies = s.repairLoginItem = s.startIndexer = s.startLibraries = nothing;
        s.syncLanguage = s.startUpdater = s.showIfUpdated = s.rescan = s.reloadRoots = s.refreshLibraries = nothing;
        s.checkForUpdates = s.quit = nothing;
        s.offerMove = s.handOverToRunningCopy = [] { return false; };
        s.joinRunningCopies = [](std::function<void()>, std::function<void()>) {};
        // Wraps the fixture's own controller instead of making another, so the panel the shell
        // toggles is the one the test looks at.
        s.makePanel = [this](std::function<void()>) { return std::make_unique<ControllerPanel>(*controller); };
        s.makeTrayIcon = [](QObject* owner) {
            return new QSystemTrayIcon(QIcon(QString::fromStdString(AppResources::file("icons/cratel.svg"))), owner);
        };
        s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        // These go to the real hotkey manager on the X server's grabber. The refusal of the first
        // shortcut and the success of the recorded one are therefore the server's answers, not
        // scripted ones.
        s.setShortcutHandler = [this](std::function<void()> handler) { hotkeys.handler = std::move(handler); };
        s.registerShortcut = [this](const HotKeyCombo& combo) { hotkeys.registerCombo(combo); };
        s.shortcutWorks = [this] { return hotkeys.working(); };
        // The caller gets a token that is not null, though no volume is watched and neither
        // handler will be called.
        s.watchVolumes = [](AppDelegate::PathHandler, AppDelegate::PathHandler) { return std::make_shared<int>(0); };
        s.observeSignal = [](const QString&, AppDelegate::TextHandler) {};
        // The welcome controller is looked up when the shell calls, not when the services are
        // built, so it has to exist for as long as the shell can call.
        s.setWelcomeTry = [this](std::function<void()> onTry) { welcome->onTry = std::move(onTry); };
        s.showWelcome = [this] { welcome->show(); };
        s.volumeUnmounted = [](const std::string&) {};
        return s;
    }

    // Null while the window has not been made or is hidden. The waits call this again on each
    // round instead of keeping a pointer, so they also cover the time before the window appears.
    WelcomeView* welcomeView() const {
        return welcome->window() && welcome->window()->isVisible() ? welcome->view() : nullptr;
    }
    // The menu is refreshed first so the row reflects the shortcut as it stands now. The search
    // row is expected to be the first action.
    std::string trayRow() {
        delegate->refreshMenu();
        return delegate->menu()->actions().front()->text().toStdString();
    }
    // The footer as the opened panel shows it.
    std::string footer() {
        controller->show();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns nothing. After a timeout the text is still read and the panel still hidden.
        EXPECT_TRUE(waitFor([&] { return controller->panel().isVisible(); }, slowDesktop));
        const std::string text = controller->footer().text().toStdString();
        controller->visibility().hide(false, true);
        return text;
    }
    // Saves the welcome window, the panel and the tray menu for one stage and the current
    // language, for example firstrun-welcome-refused-he. A fatal assertion in here ends only this
    // helper; the calling test goes on.
    void screenshots(const std::string& stage) {
        const QString language = QString::fromStdString(home.prefs().language.get());
        testing::saveScreenshot(*welcome->window(), QString("firstrun-welcome-%1-%2").arg(stage.c_str(), language));
        controller->show();
        ASSERT_TRUE(waitFor([&] { return controller->panel().isVisible(); }, slowDesktop));
        QTest::qWait(100);
        testing::saveScreenshot(controller->panel(), QString("firstrun-panel-%1-%2").arg(stage.c_str(), language));
        controller->visibility().hide(false, true);
        QMenu& menu = *delegate->menu();
        // popup() returns at once, where exec() would block until the menu closed and leave no
        // chance to take the picture.
        menu.popup(QPoint(900, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(100);
        testing::saveScreenshot(menu, QString("firstrun-tray-menu-%1-%2").arg(stage.c_str(), language));
        menu.hide();
    }

    // Members are built from top to bottom and destroyed in reverse, and later ones use earlier
    // ones: tempoFix asks home for its file, and welcome takes home's preferences and the address
    // of hotkeys. Keep that order when adding or moving one.
    testing::IsolatedHome home;
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    testing::FakeInput input;
    desktop::FakeColorScheme scheme;
    IndexStatus status;
    SearchPanelController::VersionSource version;
    testing::SessionPresses session;
    dispatch::SerialQueue searchQueue{"search", dispatch::Priority::UserInitiated};
    SnapshotPtr snapshot;
    std::unique_ptr<SearchEngine> engine;
    std::unique_ptr<SearchPanelController> controller;
    HotKeyManager hotkeys{x11::X11Keyboard::shared().grabber(), x11::X11Keyboard::shared().rawEvents()};
    std::unique_ptr<WelcomeWindowController> welcome = std::make_unique<WelcomeWindowController>(
        home.prefs(), &hotkeys, [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    std::unique_ptr<AppDelegate> delegate;
};

// Follows one user's way: refused shortcut, recorder, recorded shortcut, panel opened and closed
// by it. The tray row and the footer are read on both sides of the recording, so a text that
// ignores the change fails on one of them.
TEST_F(FirstRun, TheRecorderInTheWelcomeWindowGivesAShortcutThatWorksAndEveryTextShows) {
    delegate = std::make_unique<AppDelegate>(services());
    ASSERT_TRUE(delegate->start());
    // The precondition of everything below: if the default shortcut could be registered here, the
    // welcome window would have no reason to offer the recorder.
    ASSERT_TRUE(hotkeys.registrationFailed.get()) << "openbox as installed holds Alt+Space";
    EXPECT_EQ(trayRow(), "Open Search");
    const std::string refused = footer();
    EXPECT_EQ(refused.find("to open/close"), std::string::npos) << refused;

    ASSERT_TRUE(waitFor([&] { return welcomeView() && welcomeView()->recorder(); }, slowDesktop))
        << "the welcome window did not offer the recorder";
    // English comes last on purpose of the checks that follow: they compare English texts, so the
    // loop has to leave the language there.
    for (const char* language : {"he", "en"}) {
        home.prefs().language = language;
        ASSERT_TRUE(waitFor([&] { return welcomeView() && welcomeView()->recorder(); }));
        QTest::qWait(100);
        screenshots("refused");
    }

    // Fetched only after the last change of language, and used as a reference until the recording
    // is done. The click needs screen coordinates, hence mapToGlobal.
    ShortcutRecorderButton& button = welcomeView()->recorder()->button();
    const QPoint centre = button.mapToGlobal(button.rect().center());
    input.click(centre.x(), centre.y());
    // Keys sent before the button is recording would not be recorded, so typing waits for this
    // state.
    ASSERT_TRUE(waitFor([&] { return button.recording(); })) << "the recorder did not start";
    typeCtrlAltK(input);
    ASSERT_TRUE(waitFor([&] { return home.prefs().hotKey.get() == ctrlAltK; }))
        << "recorded: " << home.prefs().hotKey.get().display();
    // The view swaps the recorder for the key caps once a shortcut works, so their presence shows
    // that the window followed the new registration as well as the stored value.
    ASSERT_TRUE(waitFor([&] { return welcomeView() && welcomeView()->keyCaps(); }));
    EXPECT_TRUE(hotkeys.working());
    EXPECT_EQ(welcomeView()->keyCaps()->text(), "Ctrl+Alt+K");
    EXPECT_EQ(trayRow(), "Open Search    Ctrl+Alt+K");

    // With the welcome window closed, the recorder can no longer take these keys: the panel
    // opening shows that the grab delivers them.
    welcome->close();
    typeCtrlAltK(input);
    ASSERT_TRUE(waitFor([&] { return controller->panel().isVisible(); }, slowDesktop))
        << "Ctrl+Alt+K did not open the panel";
    const std::string shown = controller->footer().text().toStdString();
    EXPECT_NE(shown.find("Ctrl+Alt+K to open/close"), std::string::npos) << shown;
    testing::saveScreenshot("firstrun-panel-by-shortcut");
    // The same keys again must close the panel, which shows that the shortcut toggles and still
    // arrives while the panel is open.
    typeCtrlAltK(input);
    ASSERT_TRUE(waitFor([&] { return !controller->panel().isVisible(); })) << "Ctrl+Alt+K did not close the panel";

    welcome->show();
    for (const char* language : {"he", "en"}) {
        home.prefs().language = language;
        ASSERT_TRUE(waitFor([&] { return welcomeView() && welcomeView()->keyCaps(); }));
        QTest::qWait(100);
        screenshots("recorded");
    }
}

// The real program, used from outside: where its welcome window holds the recorder is learned
// from a twin of it built here.
class RealFirstRun : public ::testing::Test {
protected:
    void TearDown() override {
        // The program would otherwise outlive the test and go on using the temporary folders,
        // which are deleted with the fixture. Waiting after the kill makes sure it has ended by
        // then.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        twinWindow.reset();
        Theme::install(app(), nullptr);
    }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
    qint64 pid() const { return program.processId(); }
    // The stored shortcut, decoded from the settings file.
    std::optional<HotKeyCombo> storedShortcut() const {
        const std::string text = testing::readFile(home.configHome() + "/Cratel/defaults.json");
        // With exceptions switched off, unreadable JSON gives a value that is no object. A file
        // caught empty or half written therefore counts as no shortcut yet, and the polling caller
        // tries again.
        const auto settings = nlohmann::json::parse(text, nullptr, false);
        if (!settings.is_object() || !settings.contains("hotKey") || !settings["hotKey"].contains("$data")) return {};
        const std::string encoded = settings["hotKey"]["$data"].get<std::string>();
        // The setting is an object whose $data member holds Base64, and the decoded bytes are
        // themselves JSON for the combination.
        const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(encoded));
        return HotKeyCombo::fromJson(data.toStdString());
    }

    testing::IsolatedHome home;
    testing::TempDir music;
    testing::FakeInput input;
    QProcess program;
    // The twin: the same window on a shortcut another program holds.
    desktop::FakeColorScheme scheme;
    testing::TempDir twinDir;
    // The twin has its own store and preferences, so building it changes nothing in the profile
    // the real program is running on.
    Defaults twinStore{twinDir.file("defaults.json")};
    Prefs twinPrefs{twinStore, {"en_US"}, twinDir.path()};
    x11::FakeKeyGrabber twinGrabber;
    x11::FakeRawKeyEvents twinRawKeys;
    HotKeyManager twinHotkeys{twinGrabber, twinRawKeys};
    std::unique_ptr<QWidget> twinWindow;
};

TEST_F(RealFirstRun, TheProgramOffersTheRecorderAndTheRecordedShortcutOpensThePanel) {
    ASSERT_TRUE(input.ok());
    ASSERT_GT(startTray(), 0);
    std::ofstream(music.file("Deep House Groove.mp3")) << std::string(4096, '\0');
    testing::writeProfile(home.configHome(), {{"folders", {music.path()}}, {"hasLaunchedBefore", false}});
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(CRATEL_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());

    testing::ProgramWindow real;
    // From outside the window can be told only by its process and its width, so another window of
    // the program with the same width would be mistaken for it.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const testing::ProgramWindow& w : testing::visibleWindows(pid()))
                if (w.width == WelcomeView::width) real = w;
            return real.width > 0;
        },
        30'000))
        << "no welcome window";

    Theme::install(app(), &scheme);
    // The refusal is set before the registration is tried, and the view is built after both, so
    // the twin shows the recorder as the real window does.
    twinGrabber.answer = x11::KeyGrabber::Result::taken;
    twinHotkeys.registerCombo(twinPrefs.hotKey.get());
    auto* view = new WelcomeView(twinPrefs, &twinHotkeys, [] { return true; }, {}, {});
    twinWindow.reset(AppWindow::create(view, WelcomeView::width, twinPrefs));
    // Set before show(): the twin gets its real layout without appearing on screen, where it could
    // cover the real window and take the click.
    twinWindow->setAttribute(Qt::WA_DontShowOnScreen);
    twinWindow->show();
    QCoreApplication::processEvents();
    ASSERT_NE(view->recorder(), nullptr);
    // Equal heights are the sign that both windows have the same layout, without which the twin's
    // positions would mean nothing. Each round also reads the real window's place afresh for the
    // click below.
    ASSERT_TRUE(waitFor([&] {
        real = testing::windowInfo(real.id);
        return real.height == twinWindow->height();
    })) << "the twin is " << twinWindow->height() << " high, the real window " << real.height;
    testing::saveScreenshot("firstrun-real-welcome");

    // The recorder's centre within the twin is added to the real window's corner: a centre at
    // 250,180 in a window at 400,200 is clicked at 650,380.
    const QPoint at = view->recorder()->mapTo(twinWindow.get(), view->recorder()->rect().center());
    input.click(real.x + at.x(), real.y + at.y());
    // A fixed pause, since the test cannot ask another process whether its button is recording
    // yet.
    QTest::qWait(300);
    typeCtrlAltK(input);
    ASSERT_TRUE(waitFor([&] { return storedShortcut() == ctrlAltK; }, 10'000)) << "Ctrl+Alt+K was not recorded";

    // The shortcut may be stored before it is registered, so the keys are typed again until the
    // panel shows. Each try waits up to three seconds, because a second press sent too early would
    // close a panel that was just opening.
    ASSERT_TRUE(waitFor(
        [&] {
            typeCtrlAltK(input);
            return waitFor([&] { return testing::panelHeight(pid()) > 0; }, 3'000);
        },
        20'000))
        << "Ctrl+Alt+K did not open the panel";
    testing::saveScreenshot("firstrun-real-panel");
}

}  // namespace
}  // namespace cratel
