// The program's own parts behind the shell's start-up, and the wiring between the engine's
// shared objects that only the composition root may know of.
#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <algorithm>

#include "main/app/AppDelegate.h"
#include "main/app/AppParts.h"
#include "main/core/AppLanguage.h"
#include "main/core/AppResources.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/input/DeckCalibration.h"
#include "main/input/DeckLoader.h"
#include "main/input/HotKeyManager.h"
#include "main/install/AppMover.h"
#include "main/install/AppVersion.h"
#include "main/install/LoginItem.h"
#include "main/library/LibraryNames.h"
#include "main/library/TempoFix.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/settings/SettingsWindow.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"
#include "main/update/Updater.h"
#include "main/welcome/UpdatedWindowController.h"
#include "main/welcome/WelcomeWindowController.h"
#include "platform/dbus/RunningCopies.h"
#include "platform/dbus/SessionSignals.h"
#include "platform/defaults/Defaults.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/dispatch/Queue.h"
#include "platform/text/VisibleText.h"
#include "platform/volumes/MountWatcher.h"
#include "platform/x11/X11ButtonPresses.h"
#include "platform/x11/XConnection.h"

namespace cratel {

namespace {

// The panel with the program's own parts; its presses come over a connection of its own, as
// XInput lets a client state its version once per connection.
class ControllerPanel final : public AppDelegate::Panel {
public:
    // The initialisers chain: the connection carries the presses, and the presses go into the
    // controller's environment. The controller is also the context of the connection below, so the
    // callback cannot be called once the controller is gone.
    explicit ControllerPanel(std::function<void()> openSettings)
        : presses_(connection_), controller_(environment(presses_)) {
        QObject::connect(&controller_, &SearchPanelController::settingsRequested, &controller_, std::move(openSettings));
    }
    void toggle() override { controller_.toggle(); }
    void show(const std::optional<QString>& query) override { controller_.show(query); }
    QAction* alwaysOnTopItem(QObject* parent) override { return controller_.alwaysOnTopItem(parent); }

private:
    // Static because it runs while controller_ is not yet built, so it must not touch the object.
    // The indexer, the learning, the settings and the updater are made right here. The libraries,
    // the deck loader, the calibration and the shortcut manager sit behind callbacks and are
    // looked up only when one is called.
    static SearchPanelController::Environment environment(x11::ButtonPresses& presses) {
        SearchPanelController::Environment env;
        env.indexer = &AppParts::indexer();
        env.status = &IndexStatus::shared();
        env.learning = &AppParts::learning();
        env.pins = &Pins::shared();
        env.tempoFix = &TempoFix::shared();
        env.libraryTempo = [](const std::string& path) { return AppParts::libraries().tempo(path); };
        env.prefs = &AppParts::prefs();
        env.presses = &presses;
        // A pointer into the updater, which is kept for the whole run. This makes the updater with
        // the panel; starting it is a separate step, startUpdater.
        env.availableVersion = &AppParts::updater().availableVersion;
        env.currentVersion = AppVersion::currentVersion;
        env.workspace = &desktop::DesktopWorkspace::shared();
        env.deckLoader = []() -> DeckLoader& { return AppParts::deckLoader(); };
        env.startCalibration = [] { AppParts::deckCalibration().start(); };
        env.shortcutWorks = [] { return AppParts::hotKeys().working(); };
        return env;
    }

    // The order of these three members matters: they are built from top to bottom and destroyed
    // from bottom to top, so the controller goes before the presses it uses, and the presses
    // before their connection.
    x11::XConnection connection_;
    x11::X11ButtonPresses presses_;
    SearchPanelController controller_;
};

// The indexer folds the DJ programs' titles and comments into its snapshots, and hears of
// every reload of them.
void wireEngine() {
    // Both callbacks below capture plain references. That holds because neither object is ever
    // destroyed, so a late call at exit still finds them.
    Indexer& indexer = AppParts::indexer();
    LibraryNames& libraries = AppParts::libraries();
    // Names and comments are fetched when the callback runs, so the indexer gets them as they
    // stand then and not as they were at the wiring.
    indexer.setLibraryMaps([&libraries] { return std::pair{libraries.names(), libraries.comments()}; });
    libraries.setOnLibraryChanged([&indexer] { indexer.libraryChanged(); });
}

// The copies that closeOtherCopies is ending: they do not count as the copy that stays.
std::vector<std::string>& closingCopies() {
    // Written by the closeOtherCopies step and read by handOver. Until that step has run the list
    // is empty, and handOver would skip no copy.
    static std::vector<std::string> names;
    return names;
}

// Not modal: the program starts meanwhile, and the welcome follows for the new settings.
void showSettingsUnreadable(const std::string& keptAt) {
    // It has no parent and nobody keeps the pointer: the box deletes itself when closed, and
    // show() returns at once.
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Cratel"));
    box->setIcon(QMessageBox::Warning);
    // The path is the file system's: plain text, its hidden characters shown.
    PlainText::setTexts(
        *box, QString::fromStdString(L("Your settings could not be read")),
        QString::fromStdString(L("Cratel starts with its default settings. Choose your folders, your rekordbox file and "
                                 "your shortcut again. The old settings file is kept here:")) +
            QLatin1Char('\n') + QString::fromStdString(text::visibleText(keptAt)));
    box->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    Theme::follow(*box, Theme::Surface::window, AppParts::prefs());
    box->addButton(QMessageBox::Ok);
    box->show();
}

// True tells the start-up to end this copy, so it is returned only when another copy took the
// request. This copy goes on when copies cannot be told apart, when it is the primary one, or when
// the others are all closing.
bool handOver() {
    dbus::RunningCopies& copies = dbus::RunningCopies::shared();
    if (!copies.available() || copies.isPrimary()) return false;
    for (const dbus::RunningCopy& copy : copies.others()) {
        const auto& closing = closingCopies();
        // With A closing and B staying, A is skipped and B is asked; B's answer is the result, and
        // a further copy C is not tried.
        if (std::find(closing.begin(), closing.end(), copy.busName.toStdString()) != closing.end()) continue;
        // A copy that does not answer cannot show itself: this one runs instead.
        return copies.askToReopen(copy);
    }
    return false;
}

std::unique_ptr<QWidget> newSettingsWindow() {
    // Parts not yet made are made here, at the first opening of the window. The caller owns the
    // window, while the parts passed in outlive it; the same SettingsNav goes into each new
    // window, so what it holds carries over.
    return std::make_unique<SettingsWindow>(AppParts::prefs(), AppParts::settingsNav(), IndexStatus::shared(),
                                            SettingsServices::wiredTo({.indexer = AppParts::indexer(),
                                                                       .libraries = AppParts::libraries(),
                                                                       .deckLoader = AppParts::deckLoader(),
                                                                       .calibration = AppParts::deckCalibration(),
                                                                       .learning = AppParts::learning(),
                                                                       .hotkeys = AppParts::hotKeys(),
                                                                       .updater = AppParts::updater(),
                                                                       .colorWheel = AppParts::colorWheel(),
                                                                       .store = Defaults::standard()}));
}

}  // namespace

// Only the settings and the index status are fetched while this runs. The rest are callbacks that
// reach their part when called, so the start-up decides when each part is made.
AppDelegate::Services AppDelegate::Services::standard() {
    Services s;
    s.prefs = &AppParts::prefs();
    s.status = &IndexStatus::shared();
    s.currentVersion = UpdatedWindowController::currentVersion;

    // No window of ours is the program: closing the last one must not end it.
    s.becomeAccessory = [] { QApplication::setQuitOnLastWindowClosed(false); };
    s.offerMove = [] { return AppMover::offerIfNeeded(Defaults::standard()); };
    // The two handlers have the same type and arrive as reopen, quit, while the struct takes quit
    // first. Setting them by name keeps them from being swapped.
    s.joinRunningCopies = [](std::function<void()> reopen, std::function<void()> quit) {
        dbus::RunningCopies::shared().join({.quit = std::move(quit), .reopen = std::move(reopen)});
    };
    // The names are kept for handOverToRunningCopy, which must come after this step: otherwise a
    // copy about to end could be asked to show its panel.
    s.closeOtherCopies = [] { closingCopies() = AppMover::closeOtherCopies(dbus::RunningCopies::shared()); };
    s.handOverToRunningCopy = handOver;
    s.makePanel = [](std::function<void()> openSettings) -> std::unique_ptr<Panel> {
        return std::make_unique<ControllerPanel>(std::move(openSettings));
    };
    // The icon is a child of `owner`, which deletes it; the caller gets a plain pointer and must
    // not delete it as well.
    s.makeTrayIcon = [](QObject* owner) {
        return new QSystemTrayIcon(QIcon(QString::fromStdString(AppResources::file("icons/cratel.svg"))), owner);
    };
    s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    s.repairLoginItem = [] { LoginItem::repairAtLaunch(Defaults::standard()); };
    s.loginItemError = LoginItem::lastError;
    // Each result is passed on through the main queue, so `told` runs there whichever thread wrote
    // the file. The queued call holds its own copy of `told`: one already waiting when the watch
    // is dropped still runs, so what `told` refers to must allow for that.
    s.watchSettingsWrites = [](std::function<void(bool saved)> told) -> std::shared_ptr<void> {
        Defaults& store = Defaults::standard();
        store.setWriteObserver([told = std::move(told)](bool saved) {
            dispatch::mainQueue().async([told, saved] { told(saved); });
        });
        // The pointer is null and exists for its deleter, which shared_ptr runs for null too when
        // the last copy goes. Testing the watch as a condition gives false even while it is
        // active.
        return std::shared_ptr<void>(nullptr, [&store](void*) { store.setWriteObserver(nullptr); });
    };
    s.setShortcutHandler = [](std::function<void()> handler) { AppParts::hotKeys().handler = std::move(handler); };
    s.registerShortcut = [](const HotKeyCombo& combo) { AppParts::hotKeys().registerCombo(combo); };
    s.shortcutWorks = [] { return AppParts::hotKeys().working(); };
    // The wiring comes before the start, so the indexer has the library maps from its first work
    // on. It makes the libraries but does not start them; what they load later reaches the indexer
    // through libraryChanged.
    s.startIndexer = [] {
        wireEngine();
        AppParts::indexer().start();
    };
    s.startLibraries = [] { AppParts::libraries().start(); };
    s.syncLanguage = [] { Updater::syncLanguage(AppParts::prefs(), Defaults::standard()); };
    s.startUpdater = [] { AppParts::updater().start(); };
    // Held as shared_ptr<void>, which still runs the watcher's own destructor, so dropping the
    // last copy ends the watch without the caller knowing the type.
    s.watchVolumes = [](PathHandler mounted, PathHandler unmounted) -> std::shared_ptr<void> {
        return std::make_shared<volumes::MountWatcher>(dispatch::mainQueue(), std::move(mounted), std::move(unmounted));
    };
    // The first call makes the observer and later calls add to the same one, so signals of
    // different members can share a waiting place.
    s.observeSignal = [](const QString& member, TextHandler handler) {
        // Kept for the whole run, like the bus connection it listens on.
        static auto* const observer = new dbus::SessionSignals(QDBusConnection::sessionBus());
        // Opening, closing and searching all act on the panel: the last one waiting wins.
        const bool panel = member == QLatin1String("toggle") || member == QLatin1String("search");
        // The third argument names that place: "toggle" and "search" both give "panel", so a
        // search arriving behind a waiting toggle replaces it. Another member waits under its own
        // name and replaces only itself.
        observer->observe(member, std::move(handler), panel ? QStringLiteral("panel") : member);
    };
    s.setWelcomeTry = [](std::function<void()> onTry) { AppParts::welcome().onTry = std::move(onTry); };
    // The result is dropped: the start-up goes on the same way whether or not a window appeared.
    s.showIfUpdated = [] { (void)AppParts::whatsNew().showIfUpdated(); };
    s.showWelcome = [] { AppParts::welcome().show(); };
    s.unreadableSettingsKeptAt = [] { return Defaults::standard().unusableFileKeptAt(); };
    s.tellSettingsUnreadable = showSettingsUnreadable;

    s.rescan = [] { AppParts::indexer().rescan(); };
    s.reloadRoots = [] { AppParts::indexer().reloadRoots(); };
    s.volumeUnmounted = [](const std::string& volume) { AppParts::indexer().volumeUnmounted(volume); };
    s.refreshLibraries = [] { AppParts::libraries().refresh(); };
    s.checkForUpdates = [] { AppParts::updater().checkForUpdates(); };
    s.makeSettingsWindow = newSettingsWindow;
    // The cast is unchecked and relies on the window coming from makeSettingsWindow above. Whoever
    // replaces one of the two must replace the other with it.
    s.openSettingsWindow = [](QWidget& window) { static_cast<SettingsWindow&>(window).open(); };
    // Asks the event loop to end, so it has an effect only once the loop runs.
    s.quit = [] { QCoreApplication::quit(); };
    return s;
}

}  // namespace cratel
