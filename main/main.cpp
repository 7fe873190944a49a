// Cratel's entry point: a tray program on an X11 desktop (or Xwayland). `cratel --probe` prints
// where the settings and data live and the audio formats it indexes, without a desktop.
// `cratel --toggle` opens or closes the running copy's search panel, as the bus signal
// "com.cratel.toggle" does (what a desktop keyboard shortcut runs); with no copy running it
// starts the program with its panel open.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main/app/AppDelegate.h"
#include "main/core/AppPaths.h"
#include "main/core/Formats.h"
#include "main/install/AppMover.h"
#include "main/ui/Theme.h"
#include "platform/dbus/RunningCopies.h"
#include "platform/dbus/SessionSignals.h"
#include "platform/defaults/Defaults.h"
#include "platform/desktop/ColorScheme.h"
#include "platform/qtdispatch/QtMainQueue.h"
#include "platform/qtdispatch/QuitSignals.h"

namespace {

bool hasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

int probe(int argc, char** argv) {
    using namespace cratel;
    QCoreApplication app(argc, argv);
    qtdispatch::QtMainQueue mainQueue(app);
    dispatch::setMainQueue(&mainQueue);
    std::printf("Cratel engine probe\n");
    std::printf("settings file:  %s\n", Defaults::standard().path().c_str());
    std::printf("support folder: %s\n", AppPaths::support().c_str());
    std::printf("audio formats:\n");
    const auto& formats = Formats::all();
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string exts;
        for (const auto& e : formats[i].exts) exts += (exts.empty() ? "" : ", ") + e;
        std::printf("  %2zu  %-6s %-24s %-16s %s\n", i, formats[i].id.c_str(), formats[i].label.c_str(), exts.c_str(),
                    formats[i].defaultOn ? "on by default" : "off by default");
    }
    return 0;
}

// True when a running copy was told to toggle its panel.
bool toggleRunningCopy() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(cratel::dbus::appService)) return false;
    return cratel::dbus::SessionSignals::post(bus, "toggle");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cratel;
    // QApplication takes its own options out of argv: ours must not share their names.
    if (hasOption(argc, argv, "--probe")) return probe(argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fputs("Cratel needs an X server (an X11 session, or Xwayland in a Wayland session), and DISPLAY is "
                   "not set.\n",
                   stderr);
        return 1;
    }
    // The shortcut, the panel's hints and deck loading speak X11, also under XWayland.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A copy that has just moved itself starts this one and ends: wait until it has.
    AppMover::waitForPreviousCopy();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Cratel");
    QGuiApplication::setDesktopFileName("com.cratel.app");
    qtdispatch::QtMainQueue mainQueue(app);
    dispatch::setMainQueue(&mainQueue);
    const bool toggle = hasOption(argc, argv, "--toggle");
    if (toggle && toggleRunningCopy()) return 0;
    desktop::PortalColorScheme colorScheme;
    Theme::install(app, &colorScheme);
    // Settings writes are gathered for a moment; none may be lost at the end.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Defaults::standard().flush(); });
    bool looping = false;
    qtdispatch::QuitSignals quitSignals([&looping](int signal) {
        if (looping) return QCoreApplication::quit();
        // A start-up window (the move offer, its failure) waits in a loop of its own, which
        // quit() does not end: the signal ends the program now, its settings written.
        Defaults::standard().flush();
        qtdispatch::QuitSignals::endWith(signal);
    });

    AppDelegate delegate(AppDelegate::Services::standard());
    if (!delegate.start()) return 0;
    looping = true;
    if (toggle) delegate.openSearch();
    return app.exec();
}
