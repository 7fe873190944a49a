/*
 * Makes the parts of the program on demand. Each function keeps its part in a function-local
 * static, so the first call builds it and later calls return the same object. Building one part
 * calls the functions of the parts it needs, which sets the order: the first call of welcome()
 * makes the settings and the shortcut manager before the controller. Two parts must therefore not
 * need each other while being built, as a static may not be entered again during its own
 * initialisation. What is needed only later is passed as a callback that looks the part up when it
 * runs.
 */
#include "main/app/AppParts.h"

#include <QDBusConnection>
#include <QSystemTrayIcon>

#include "main/core/AppPaths.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexRoots.h"
#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/input/DeckCalibration.h"
#include "main/input/DeckLoader.h"
#include "main/input/DragSourceView.h"
#include "main/input/HotKeyManager.h"
#include "main/install/AppVersion.h"
#include "main/library/LibraryNames.h"
#include "main/search/Learning.h"
#include "main/settings/ColorWheel.h"
#include "main/settings/SettingsNav.h"
#include "main/update/UpdateDialog.h"
#include "main/update/Updater.h"
#include "main/welcome/UpdatedWindowController.h"
#include "main/welcome/WelcomeWindowController.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/Queue.h"
#include "platform/files/XdgPaths.h"
#include "platform/shortcuts/PortalGlobalShortcuts.h"
#include "platform/update/FeedUpdateController.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11RawButtonEvents.h"
#include "platform/x11/X11SyntheticMouse.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

namespace cratel::AppParts {

Prefs& prefs() {
    static Prefs* const prefs = [] {
        // The object is a static inside the initialiser, so the language hookup on the next line
        // runs once, before a caller gets the settings.
        static Prefs made(Defaults::standard(), Prefs::systemPreferredLanguages(), files::homeFolder());
        followLanguageOf(&made);
        return &made;
    }();
    return *prefs;
}

Learning& learning() {
    // Taking prefs() as an argument completes the settings first, so at exit they are destroyed
    // after this object.
    static Learning learning(AppPaths::supportFile("learning.json"), prefs());
    return learning;
}

// Never destroyed: walks and batches on worker threads may still refer to it at exit.
Indexer& indexer() {
    static Indexer* const indexer = [] {
        Indexer::Environment env;
        // The folders are worked out from the settings at each call, so a changed setting counts
        // at the next call without a new indexer.
        env.roots = [] { return IndexRoots::currentRoots(prefs()); };
        env.status = &IndexStatus::shared();
        return new Indexer(std::move(env));
    }();
    return *indexer;
}

// Never destroyed: queued work may still reach it at exit.
LibraryNames& libraries() {
    static LibraryNames* const names = [] {
        LibraryNames::Environment env;
        env.watchRekordboxPath = [](std::function<void(const std::string&)> handler) {
            return prefs().rekordboxXML.subscribe(std::move(handler));
        };
        return new LibraryNames(std::move(env));
    }();
    return *names;
}

// The parts with windows are never destroyed: their windows must not outlive the application
// object.

DeckLoader& deckLoader() {
    // The helpers are passed by reference and never deleted, so those references hold for the
    // whole run. The Serato domain is fetched at each call, not once here.
    static DeckLoader* const loader =
        new DeckLoader({*new x11::X11WindowList, *new x11::X11SyntheticMouse, *new DragSourceView, Defaults::standard(),
                        [] { return Defaults::domain(DeckPoints::seratoDomain); }, dispatch::mainQueue()});
    return *loader;
}

DeckCalibration& deckCalibration() {
    static DeckCalibration* const calibration = new DeckCalibration(
        {deckLoader(), *new x11::X11RawButtonEvents, dispatch::mainQueue(), DeckCalibration::isOwnWindow, prefs()});
    return *calibration;
}

// In a Wayland session the grab reaches X programs only: the desktop's own global shortcuts,
// where it offers them, carry the shortcut everywhere else.
HotKeyManager& hotKeys() {
    static HotKeyManager* const manager = [] {
        x11::X11Keyboard& keyboard = x11::X11Keyboard::shared();
        auto* m = new HotKeyManager(keyboard.grabber(), keyboard.rawEvents());
        // Done before the manager is returned, so no caller can register a shortcut ahead of this
        // choice.
        if (x11::XConnection::isWaylandSession())
            m->useDesktopShortcuts(new shortcuts::PortalGlobalShortcuts(QDBusConnection::sessionBus()));
        return m;
    }();
    return *manager;
}

Updater& updater() {
    // Each of these three is passed to a later one. At exit they go in reverse: the updater, the
    // controller, then the dialog.
    static UpdateDialog dialog(prefs());
    static update::FeedUpdateController controller(Defaults::standard(), dialog, AppVersion::currentVersion(),
                                                   Updater::downloadPage);
    static Updater updater(controller, prefs(), Defaults::standard());
    return updater;
}

WelcomeWindowController& welcome() {
    static WelcomeWindowController controller(prefs(), &hotKeys(),
                                              [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    return controller;
}

UpdatedWindowController& whatsNew() {
    static UpdatedWindowController controller(prefs());
    return controller;
}

SettingsNav& settingsNav() {
    static SettingsNav nav;
    return nav;
}

ColorWheel& colorWheel() {
    static ColorWheel* const wheel = new ColorWheel;  // its panel outlives every settings window
    return *wheel;
}

}  // namespace cratel::AppParts
