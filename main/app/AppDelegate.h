#pragma once
// The program's root: wires every part together in one fixed order at start, owns the tray
// item and its menu, reacts to later changes of seven settings, to drives being mounted and
// unmounted and to the signals other programs send on the session bus, keeps this the one
// running copy, and opens the Settings window. Main thread only.
//
// Everything the start-up reaches goes through `Services`, so a test can record the order
// and stand in for each part; `Services::standard()` holds the program's own.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/core/HotKeyCombo.h"
#include "platform/dispatch/WorkItem.h"
#include "platform/observable/Published.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace cratel {

class IndexStatus;
class Prefs;

class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr double alwaysOnTopDelaySeconds = 1.5;
    static constexpr double welcomeDelaySeconds = 0.5;
    static constexpr double folderQuietSeconds = 0.5;

    // The search panel as the shell reaches it.
    class Panel {
    public:
        virtual ~Panel() = default;
        virtual void toggle() = 0;
        // No query keeps the field's text.
        virtual void show(const std::optional<QString>& query) = 0;
        // The menu row "Always on Top", owned by `parent`.
        virtual QAction* alwaysOnTopItem(QObject* parent) = 0;
    };

    using PathHandler = std::function<void(const std::string& path)>;
    using TextHandler = std::function<void(const std::optional<QString>& text)>;

    struct Services {
        Prefs* prefs = nullptr;
        IndexStatus* status = nullptr;
        std::function<std::string()> currentVersion;

        // Steps of the start-up, in their order.
        std::function<void()> becomeAccessory;
        std::function<bool()> offerMove;  // true: a moved copy is starting, this one ends
        // Joins the running copies; the handlers run when another copy asks.
        std::function<void(std::function<void()> reopen, std::function<void()> quit)> joinRunningCopies;
        std::function<void()> closeOtherCopies;
        // Another copy that stays keeps the name: it was asked to show its panel. True then.
        std::function<bool()> handOverToRunningCopy;
        std::function<std::unique_ptr<Panel>(std::function<void()> openSettings)> makePanel;
        std::function<QSystemTrayIcon*(QObject* owner)> makeTrayIcon;
        // A tray shows the icon (empty: one does).
        std::function<bool()> trayAvailable;
        std::function<void()> repairLoginItem;
        // Why the login entry could not be written at start; null or nothing: it was.
        std::function<std::optional<std::string>()> loginItemError;
        // `told` hears, on the main thread, whether each write of the settings file saved it,
        // as long as what it returns lives.
        std::function<std::shared_ptr<void>(std::function<void(bool saved)> told)> watchSettingsWrites;
        std::function<void(std::function<void()> handler)> setShortcutHandler;
        std::function<void(const HotKeyCombo&)> registerShortcut;
        // The registered shortcut works here (empty: it does); one that does not is not offered.
        std::function<bool()> shortcutWorks;
        std::function<void()> startIndexer;
        std::function<void()> startLibraries;
        std::function<void()> syncLanguage;
        std::function<void()> startUpdater;
        // Lives as long as what it returns.
        std::function<std::shared_ptr<void>(PathHandler mounted, PathHandler unmounted)> watchVolumes;
        std::function<void(const QString& member, TextHandler handler)> observeSignal;
        std::function<void(std::function<void()> onTry)> setWelcomeTry;
        std::function<void()> showIfUpdated;
        std::function<void()> showWelcome;
        // Where a settings file that could not be read was kept, if one was; and telling the
        // user so (once: the next start finds a file it can read, or none).
        std::function<std::optional<std::string>()> unreadableSettingsKeptAt;
        std::function<void(const std::string& keptAt)> tellSettingsUnreadable;

        // What the menu, the reactions and the volumes call.
        std::function<void()> rescan;
        std::function<void()> reloadRoots;
        std::function<void(const std::string& volume)> volumeUnmounted;
        std::function<void()> refreshLibraries;
        std::function<void()> checkForUpdates;
        std::function<std::unique_ptr<QWidget>()> makeSettingsWindow;
        std::function<void(QWidget& window)> openSettingsWindow;
        std::function<void()> quit;

        static Services standard();
    };

    explicit AppDelegate(Services services);
    ~AppDelegate() override;

    // The start-up sequence. False when this copy is to end now, without running its event
    // loop: a moved copy is starting, or another copy runs and was asked to show itself.
    bool start();
    // Another start of the program asked this copy to show itself.
    void reopen();

    // A failure the user would otherwise never learn of, told where it is seen: a
    // notification from the tray icon, or a small window of its own without a tray.
    void notify(const std::string& text);

    void openSearch();
    void rescan();
    void checkForUpdates();
    void showWelcome();
    void openSettings();
    void quit();

    // Drives mounted and unmounted.
    void volumeMounted(const std::string& path);
    void volumeUnmounted(const std::string& path);

    // Fills the tray menu with the current values.
    void refreshMenu();
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    Panel* panel() const { return panel_.get(); }
    QWidget* settingsWindow() const { return settingsWindow_.get(); }

private:
    void createTrayIcon();
    void subscribeToSettings();
    void observeVolumesAndSignals();
    // The menu is rebuilt on a later turn when a value it shows changed while it is open.
    void scheduleMenuRefresh();
    // Runs `step` on a later turn of the main queue while the delegate lives.
    void later(std::function<void(AppDelegate&)> step);
    dispatch::WorkItem after(double seconds, std::function<void(AppDelegate&)> step);

    Services s_;
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    std::unique_ptr<QWidget> settingsWindow_;
    std::vector<Subscription> bag_;
    dispatch::WorkItem foldersQuiet_;
    dispatch::WorkItem excludedQuiet_;
    bool menuRefreshScheduled_ = false;
    bool settingsUnsaved_ = false;  // the last write of the settings failed
    std::shared_ptr<void> volumeWatch_;
    std::shared_ptr<void> settingsWritesWatch_;
    std::shared_ptr<AppDelegate*> self_;
};

}  // namespace cratel
