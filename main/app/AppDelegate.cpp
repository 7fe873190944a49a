/*
 * Runs the program's life on the desktop: start-up, tray icon and menu, settings window, and the
 * reactions to changed settings, volumes and outside signals. The real work sits behind the
 * functions in s_, which this code calls in a set order. Callbacks from outside reach the object
 * through a weak pointer to self_, a shared cell holding its address, and do nothing once it is
 * gone. Steps that must wait for a setting to be stored go through later() or after() on the main
 * queue. start() must run first, since it creates the panel and menu the rest uses.
 */
#include "main/app/AppDelegate.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QWidget>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A row's title in the interface language's reading order: the menu's frame stays left to
// right, so a Hebrew title is a right-to-left isolate in it (Latin words and numbers then
// stand where a Hebrew reader expects them), and a key name a left-to-right one.
std::string inReadingOrder(const std::string& title) {
    return AppLanguage::current().rtl ? "\u2067" + title + "\u2069" : title;
}
std::string keyName(const std::string& keys) { return AppLanguage::current().rtl ? "\u2066" + keys + "\u2069" : keys; }

}  // namespace

// self_ holds a pointer to this object, not the object itself, so locking a weak copy never
// prolongs the delegate's life.
AppDelegate::AppDelegate(Services services)
    : s_(std::move(services)), self_(std::make_shared<AppDelegate*>(this)) {}

// The cell is cleared first, so a callback that still holds a locked copy of it finds null.
// Settings subscriptions capture this directly and have no such check, which is why they are
// dropped here, before the members go.
AppDelegate::~AppDelegate() {
    *self_ = nullptr;
    foldersQuiet_.cancel();
    excludedQuiet_.cancel();
    bag_.clear();
}

// Runs the step in a later turn of the main queue and looks the delegate up again at that moment,
// so a step still queued when the object is destroyed does nothing.
void AppDelegate::later(std::function<void(AppDelegate&)> step) {
    dispatch::mainQueue().async([weak = std::weak_ptr<AppDelegate*>(self_), step = std::move(step)] {
        if (auto self = weak.lock(); self && *self) step(**self);
    });
}

// As later(), but after a delay, and the returned item lets the caller cancel the step; the folder
// settings use that to restart their wait.
dispatch::WorkItem AppDelegate::after(double seconds, std::function<void(AppDelegate&)> step) {
    return dispatch::mainQueue().asyncAfter(dispatch::seconds(seconds),
                                            [weak = std::weak_ptr<AppDelegate*>(self_), step = std::move(step)] {
                                                if (auto self = weak.lock(); self && *self) step(**self);
                                            });
}

// ---- Start-up ----

bool AppDelegate::start() {
    s_.becomeAccessory();
    // Both early returns, here and after the hand-over below, leave before the panel, tray icon,
    // indexer or shortcut exist.
    if (s_.offerMove()) return false;
    auto weak = std::weak_ptr<AppDelegate*>(self_);
    // The handlers are in place before other copies are closed or handed over to. A reopen request
    // may thus come before panel_ is set, and reopen() checks for that when its step runs.
    s_.joinRunningCopies(
        [weak] {
            if (auto self = weak.lock(); self && *self) (*self)->reopen();
        },
        [weak] {
            if (auto self = weak.lock(); self && *self) (*self)->quit();
        });
    s_.closeOtherCopies();
    if (s_.handOverToRunningCopy()) return false;

    panel_ = s_.makePanel([weak] {
        if (auto self = weak.lock(); self && *self) (*self)->openSettings();
    });
    // Has to precede the login-item check and the settings watch: both may call notify(), which
    // falls back to a message box while there is no tray icon.
    createTrayIcon();
    s_.repairLoginItem();
    if (const auto error = s_.loginItemError ? s_.loginItemError() : std::nullopt)
        notify(L("Cratel can't open at login: %@", *error));
    if (s_.watchSettingsWrites) {
        settingsWritesWatch_ = s_.watchSettingsWrites([weak](bool saved) {
            auto self = weak.lock();
            if (!self || !*self) return;
            AppDelegate& d = **self;
            // Once per spell of failures: every change of a setting writes again.
            if (!saved && !d.settingsUnsaved_)
                d.notify(L("Cratel couldn't save your settings. Is the disk full? It tries again with your next change "
                           "and when it quits."));
            // Remembers the last outcome, so results of failed, failed, saved, failed give a
            // notice at the first and the fourth.
            d.settingsUnsaved_ = !saved;
        });
    }
    s_.setShortcutHandler([weak] {
        if (auto self = weak.lock(); self && *self && (*self)->panel_) (*self)->panel_->toggle();
    });
    // Registered after its handler is set, so the first press already has something to call.
    s_.registerShortcut(s_.prefs->hotKey.get());
    s_.startIndexer();
    s_.startLibraries();
    s_.syncLanguage();
    s_.startUpdater();
    subscribeToSettings();
    observeVolumesAndSignals();
    s_.setWelcomeTry([weak] {
        if (auto self = weak.lock(); self && *self && (*self)->panel_) (*self)->panel_->show(std::nullopt);
    });
    if (s_.prefs->alwaysOnTop.get()) {
        after(alwaysOnTopDelaySeconds, [](AppDelegate& d) {
            if (d.panel_) d.panel_->show(std::nullopt);
        });
    }
    s_.showIfUpdated();
    if (s_.unreadableSettingsKeptAt && s_.tellSettingsUnreadable)
        if (const std::optional<std::string> kept = s_.unreadableSettingsKeptAt()) s_.tellSettingsUnreadable(*kept);
    // Without a tray the welcome window is the one place that says how to reach the program:
    // it shows once on such a desktop, even after the first launch.
    const bool noTray = s_.trayAvailable && !s_.trayAvailable();
    // Read before the flag is set below. A first launch without a tray sets both flags, so the
    // next start shows no welcome; a tray missing for the first time on a later launch still shows
    // it once.
    const bool firstLaunch = !s_.prefs->hasLaunchedBefore();
    if (firstLaunch || (noTray && !s_.prefs->noTrayNoticeShown())) {
        s_.prefs->setHasLaunchedBefore(true);
        if (noTray) s_.prefs->setNoTrayNoticeShown(true);
        after(welcomeDelaySeconds, [](AppDelegate& d) { d.s_.showWelcome(); });
    }
    return true;
}

void AppDelegate::notify(const std::string& text) {
    // A tray message needs an icon that exists, is visible and has a tray to sit in; otherwise the
    // text goes into a window. That box doesn't block the program and deletes itself when closed,
    // so no pointer to it is kept.
    if (trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon_->showMessage(QStringLiteral("Cratel"), q(text), QSystemTrayIcon::Warning, 15'000);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Cratel"), QString(), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    Theme::follow(*box, Theme::Surface::window, *s_.prefs);
    PlainText::setTexts(*box, q(text), QString());
    box->show();
}

void AppDelegate::reopen() {
    later([](AppDelegate& d) {
        if (d.panel_) d.panel_->show(std::nullopt);
    });
}

void AppDelegate::subscribeToSettings() {
    Prefs& prefs = *s_.prefs;
    // Each change is announced before it is stored: reactions that read settings run later.
    bag_.push_back(prefs.language.subscribeChanges([this](const std::string&) {
        later([](AppDelegate& d) {
            if (d.settingsWindow_) d.settingsWindow_->setWindowTitle(q(L("Cratel Settings")));
            d.s_.syncLanguage();
        });
    }));
    bag_.push_back(prefs.appearance.subscribeChanges([this](const std::string&) {
        later([](AppDelegate& d) {
            if (d.settingsWindow_) d.s_.restyleSettingsWindow(*d.settingsWindow_);
        });
    }));
    bag_.push_back(prefs.searchWholeMac.subscribeChanges(
        [this](bool) { later([](AppDelegate& d) { d.s_.reloadRoots(); }); }));
    // Uses the combination handed over, because prefs.hotKey still returns the old one at this
    // point. The menu reads the stored value, but its refresh is queued and so comes after the
    // change.
    bag_.push_back(prefs.hotKey.subscribeChanges([this](const HotKeyCombo& combo) {
        s_.registerShortcut(combo);
        scheduleMenuRefresh();
    }));
    bag_.push_back(prefs.folders.subscribeChanges([this](const std::vector<std::string>&) {
        // Each edit cancels the waiting reload and starts the wait again, so three quick edits
        // cause one reload. The excluded list has a timer of its own, and an edit to it doesn't
        // delay this one.
        foldersQuiet_.cancel();
        foldersQuiet_ = after(folderQuietSeconds, [](AppDelegate& d) { d.s_.reloadRoots(); });
    }));
    bag_.push_back(prefs.excluded.subscribeChanges([this](const std::vector<std::string>&) {
        excludedQuiet_.cancel();
        excludedQuiet_ = after(folderQuietSeconds, [](AppDelegate& d) { d.s_.reloadRoots(); });
    }));
    bag_.push_back(prefs.includeExternalDrives.subscribeChanges(
        [this](bool) { later([](AppDelegate& d) { d.s_.reloadRoots(); }); }));

    // Values the tray menu shows, so an open menu stays current.
    bag_.push_back(s_.status->count.subscribeChanges([this](int64_t) { scheduleMenuRefresh(); }));
    bag_.push_back(s_.status->scanning.subscribeChanges([this](bool) { scheduleMenuRefresh(); }));
    bag_.push_back(prefs.language.subscribeChanges([this](const std::string&) { scheduleMenuRefresh(); }));
}

void AppDelegate::observeVolumesAndSignals() {
    auto weak = std::weak_ptr<AppDelegate*>(self_);
    volumeWatch_ = s_.watchVolumes(
        [weak](const std::string& path) {
            if (auto self = weak.lock(); self && *self) (*self)->volumeMounted(path);
        },
        [weak](const std::string& path) {
            if (auto self = weak.lock(); self && *self) (*self)->volumeUnmounted(path);
        });
    s_.observeSignal("toggle", [weak](const std::optional<QString>&) {
        if (auto self = weak.lock(); self && *self && (*self)->panel_) (*self)->panel_->toggle();
    });
    s_.observeSignal("search", [weak](const std::optional<QString>& query) {
        if (auto self = weak.lock(); self && *self && (*self)->panel_) (*self)->panel_->show(query);
    });
    s_.observeSignal("checkForUpdates", [weak](const std::optional<QString>&) {
        if (auto self = weak.lock(); self && *self) (*self)->s_.checkForUpdates();
    });
}

void AppDelegate::volumeMounted(const std::string&) {
    // The roots change with a new volume only if external drives are included, but the libraries
    // are refreshed either way.
    if (s_.prefs->includeExternalDrives.get()) s_.reloadRoots();
    s_.refreshLibraries();
}

void AppDelegate::volumeUnmounted(const std::string& path) {
    // An empty path names no volume to drop, so that step is skipped and just the libraries are
    // refreshed.
    if (!path.empty()) s_.volumeUnmounted(path);
    s_.refreshLibraries();
}

// ---- Menu actions ----

void AppDelegate::openSearch() {
    later([](AppDelegate& d) {
        if (d.panel_) d.panel_->show(std::nullopt);
    });
}

void AppDelegate::rescan() { s_.rescan(); }
void AppDelegate::checkForUpdates() { s_.checkForUpdates(); }
void AppDelegate::showWelcome() { s_.showWelcome(); }
void AppDelegate::quit() { s_.quit(); }

void AppDelegate::openSettings() {
    // Made on first use and then kept, so later calls bring back the same window. If the factory
    // returns none, nothing opens and the next call tries again.
    if (!settingsWindow_) settingsWindow_ = s_.makeSettingsWindow();
    if (settingsWindow_) s_.openSettingsWindow(*settingsWindow_);
}

// ---- Tray item ----

void AppDelegate::createTrayIcon() {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName("statusMenu");
    Theme::follow(*menu_, Theme::Surface::window, *s_.prefs);
    // The menu starts empty: its rows are created the first time this signal fires and updated
    // each time after that, so a closed menu needs no upkeep.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { refreshMenu(); });
    trayIcon_ = s_.makeTrayIcon(this);
    if (!trayIcon_) return;
    trayIcon_->setToolTip("Cratel");
    trayIcon_->setContextMenu(menu_.get());
    // A left click only reports itself; the menu opens on either button, as a menu-bar item's does.
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click. Where the desktop doesn't report the icon's position,
        // geometry() is invalid and the menu opens at the pointer instead.
        if (reason != QSystemTrayIcon::Trigger || menu_->isVisible()) return;
        const QRect icon = trayIcon_->geometry();
        menu_->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    });
    trayIcon_->show();
}

void AppDelegate::scheduleMenuRefresh() {
    // The flag folds a burst of changes, such as the count rising during a scan, into one refresh
    // per queue turn. Visibility is tested again in the step because the menu may have closed
    // meanwhile.
    if (menuRefreshScheduled_ || !menu_ || !menu_->isVisible()) return;
    menuRefreshScheduled_ = true;
    later([](AppDelegate& d) {
        d.menuRefreshScheduled_ = false;
        if (d.menu_ && d.menu_->isVisible()) d.refreshMenu();
    });
}

// The menu keeps its left-to-right frame in Hebrew too (each title still reads in its own
// direction): mirrored, the style draws the shortcut column against the menu's edge, cut off.
// The rows are made once and then given their current titles in place: an open menu whose rows
// were made anew would close.
void AppDelegate::refreshMenu() {
    QMenu& menu = *menu_;
    const bool making = menu.actions().isEmpty();
    qsizetype next = 0;
    // On the first pass this appends the new action and returns it; on later passes made is null
    // and the existing action at that position comes back. Rows are matched by position alone, so
    // every pass must go through the same rows in the same order.
    auto place = [&](QAction* made) {
        if (making) menu.addAction(made);
        return menu.actions().at(next++);
    };
    auto row = [&](const std::string& title, void (AppDelegate::*action)(), const QKeySequence& keys = {}) {
        QAction* item = place(making ? new QAction(&menu) : nullptr);
        // Connected on the first pass only; a connection added at each refresh would run the
        // action several times for one click.
        if (making && action) connect(item, &QAction::triggered, this, action);
        if (making) item->setShortcut(keys);
        item->setText(q(inReadingOrder(title)));
        return item;
    };
    // Later passes create no line but still call place(), which moves next past the existing one.
    // Without that the track count would be written onto the separator.
    auto separator = [&] {
        QAction* line = making ? new QAction(&menu) : nullptr;
        if (line) line->setSeparator(true);
        place(line);
    };
    // A missing shortcutWorks function counts as working. When the shortcut doesn't work, its keys
    // are left out of the title.
    const bool shortcutWorks = !s_.shortcutWorks || s_.shortcutWorks();
    row(shortcutWorks ? L("Open Search") + "    " + keyName(s_.prefs->hotKey.get().display()) : L("Open Search"),
        &AppDelegate::openSearch);
    row(L("Settings…"), &AppDelegate::openSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // start() sets panel_ before it creates the menu, so this row is there on all passes or on
    // none and the positions below it hold.
    if (panel_) {
        QAction* alwaysOnTop = place(making ? panel_->alwaysOnTopItem(&menu) : nullptr);
        alwaysOnTop->setText(q(inReadingOrder(L("Always on Top"))));
        alwaysOnTop->setChecked(s_.prefs->alwaysOnTop.get());
    }
    row(L("Rescan Library"), &AppDelegate::rescan);
    row(L("Check for Updates…"), &AppDelegate::checkForUpdates);
    row(L("How to Use Cratel"), &AppDelegate::showWelcome);
    separator();
    // The default QLocale groups the digits in the user's way. This row and the version are
    // information, so they have no action and are disabled.
    const std::string count = QLocale().toString(static_cast<qlonglong>(s_.status->count.get())).toStdString();
    row(s_.status->scanning.get() ? L("Updating… (%@ tracks)", count) : L("%@ tracks indexed", count), nullptr)
        ->setEnabled(false);
    row(L("Version %@", s_.currentVersion()), nullptr)->setEnabled(false);
    separator();
    row(L("Quit Cratel"), &AppDelegate::quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

}  // namespace cratel
