/*
 * Builds an AppDelegate on a table of recording lambdas, so a start runs without a real indexer,
 * updater or session bus. launch() creates the delegate and runs its start(); the callbacks the
 * delegate hands over on the way are kept in fixture members, and a test calls those to play a
 * shortcut press, a bus signal or another copy's request. The plain flags are answers the delegate
 * reads through the lambdas when it asks, so one that matters during start-up must be set before
 * launch(). The lambdas reach all of this through `this`, so the delegate must not outlive the
 * fixture.
 */
#pragma once
// The shell with every part it starts stood in for: each call is written to `log` by name, so
// tests read the start-up order and what a menu row, a reaction or a signal led to.
#include <QAction>
#include <QSystemTrayIcon>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main/app/AppDelegate.h"
#include "main/index/IndexStatus.h"
#include "tests/app/WindowTest_ui.h"

namespace cratel::testing {

class ShellTest : public WindowTest {
protected:
    class FakePanel final : public AppDelegate::Panel {
    public:
        explicit FakePanel(std::vector<std::string>& log) : log_(log) {}
        void toggle() override { log_.push_back("toggle"); }
        void show(const std::optional<QString>& query) override {
            // Keeps an empty query apart from no query: an empty string logs show "", while
            // nullopt logs show (field).
            log_.push_back("show " + (query ? "\"" + query->toStdString() + "\"" : std::string("(field)")));
        }
        QAction* alwaysOnTopItem(QObject* parent) override {
            auto* item = new QAction(QString::fromStdString(L("Always on Top")), parent);  // as the panel words it
            item->setCheckable(true);
            return item;
        }

    private:
        std::vector<std::string>& log_;
    };

    void TearDown() override {
        // The delegate holds pointers to prefs and status and calls back into this fixture, so it
        // goes while the base fixture is still set up.
        delegate.reset();
        WindowTest::TearDown();
    }

    AppDelegate::Services services() {
        AppDelegate::Services s;
        s.prefs = &prefs;
        s.status = &status;
        s.currentVersion = [] { return std::string("2.3"); };
        // The name is captured by value, because the returned closure is called long after this
        // function and its arguments are gone.
        auto step = [this](std::string name) { return [this, name] { log.push_back(name); }; };
        s.becomeAccessory = step("accessory");
        s.offerMove = [this] {
            log.push_back("offer move");
            return moving;
        };
        s.joinRunningCopies = [this](std::function<void()> reopen, std::function<void()> quit) {
            log.push_back("join copies");
            reopenHandler = std::move(reopen);
            quitHandler = std::move(quit);
        };
        s.closeOtherCopies = step("close other copies");
        s.handOverToRunningCopy = [this] {
            log.push_back("hand over");
            return anotherCopyRuns;
        };
        s.makePanel = [this](std::function<void()> openSettings) -> std::unique_ptr<AppDelegate::Panel> {
            log.push_back("panel");
            panelOpensSettings = std::move(openSettings);
            return std::make_unique<FakePanel>(log);
        };
        s.makeTrayIcon = [this](QObject* owner) {
            log.push_back("tray icon");
            return new QSystemTrayIcon(owner);
        };
        s.trayAvailable = [this] { return trayHost; };
        s.shortcutWorks = [this] { return shortcutWorks; };
        s.repairLoginItem = step("login item");
        s.loginItemError = [this] { return loginItemError; };
        // A shared_ptr made from nullptr with a deleter still owns a control block, so the deleter
        // runs when the last copy is dropped. That clears settingsWritten, and a test can see from
        // it that the watch has ended. The token itself compares equal to null, so holding it
        // matters, not testing it.
        s.watchSettingsWrites = [this](std::function<void(bool saved)> told) -> std::shared_ptr<void> {
            settingsWritten = std::move(told);
            return std::shared_ptr<void>(nullptr, [this](void*) { settingsWritten = nullptr; });
        };
        s.setShortcutHandler = [this](std::function<void()> handler) {
            log.push_back("shortcut handler");
            shortcut = std::move(handler);
        };
        s.registerShortcut = [this](const HotKeyCombo& combo) { log.push_back("register " + combo.display()); };
        s.startIndexer = step("indexer");
        s.startLibraries = step("libraries");
        s.syncLanguage = step("sync language");
        s.startUpdater = step("updater");
        s.watchVolumes = [this](AppDelegate::PathHandler mounted, AppDelegate::PathHandler unmounted) {
            log.push_back("volumes");
            (void)mounted;
            (void)unmounted;
            // This token only has to be non-null; releasing it has no effect on the fixture.
            return std::make_shared<int>(0);
        };
        s.observeSignal = [this](const QString& member, AppDelegate::TextHandler handler) {
            log.push_back("observe " + member.toStdString());
            // Keyed by the signal's name without its interface, as in "search"; observing the same
            // name twice keeps the later handler.
            signalHandlers[member.toStdString()] = std::move(handler);
        };
        s.setWelcomeTry = [this](std::function<void()> onTry) {
            log.push_back("welcome try");
            welcomeTry = std::move(onTry);
        };
        s.showIfUpdated = [this] {
            // The flag is read at the moment of the call, so the entry also shows whether it had
            // already been set by this point of the start.
            log.push_back(prefs.hasLaunchedBefore() ? "whats new (launched before)" : "whats new (first launch)");
        };
        s.showWelcome = step("welcome");
        s.unreadableSettingsKeptAt = [this] { return unreadableSettings; };
        s.tellSettingsUnreadable = [this](const std::string& keptAt) { log.push_back("tell settings kept at " + keptAt); };
        s.rescan = step("rescan");
        s.reloadRoots = step("reload roots");
        s.volumeUnmounted = [this](const std::string& volume) { log.push_back("unmounted " + volume); };
        s.refreshLibraries = step("refresh libraries");
        s.checkForUpdates = step("check for updates");
        s.makeSettingsWindow = [this] {
            log.push_back("make settings");
            auto window = std::make_unique<QWidget>();
            window->setWindowTitle("Cratel Settings");
            return window;
        };
        // Only logs: the window made above stays hidden, so tests of the shell need no exposed
        // settings window.
        s.openSettingsWindow = [this](QWidget&) { log.push_back("open settings"); };
        s.quit = step("quit");
        return s;
    }

    AppDelegate& launch() {
        delegate = std::make_unique<AppDelegate>(services());
        // Kept rather than asserted, so a test can check a start that returns false as well as one
        // that goes through.
        launched = delegate->start();
        return *delegate;
    }
    // What was logged since the last call.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    IndexStatus status;
    std::vector<std::string> log;
    bool moving = false;
    bool anotherCopyRuns = false;
    std::optional<std::string> unreadableSettings;
    bool launched = false;
    bool trayHost = true;
    bool shortcutWorks = true;
    // Each is empty until the delegate hands it over; calling one before that throws
    // std::bad_function_call.
    std::function<void()> reopenHandler, quitHandler, panelOpensSettings, shortcut, welcomeTry;
    std::map<std::string, AppDelegate::TextHandler> signalHandlers;
    std::optional<std::string> loginItemError;          // what the login entry's write at start says
    std::function<void(bool saved)> settingsWritten;     // tells the shell of a write of the settings
    // Declared last and so destroyed first, while the log and the handlers it may still touch are
    // alive.
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace cratel::testing
