#pragma once
// Keeps the user told about new versions: quiet checks 20 s after start and every 6 hours
// while automatic checks are on, the check the user asks for, and the version found, which
// the panel's gear badge and the settings window show. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "main/core/Prefs.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/observable/Published.h"
#include "platform/update/UpdateController.h"

namespace cratel {

class Defaults;

class Updater {
public:
    static constexpr const char* feedBase = "https://cratel.app/updates";
    static constexpr const char* downloadPage = "https://cratel.app/download";
    static constexpr const char* testFeedKey = "UpdateFeedTestURL";
    static constexpr const char* languagesKey = "AppleLanguages";
    static constexpr double firstCheckSeconds = 20;
    static constexpr double checkIntervalSeconds = 21'600;

    // The program's is made by the composition root; tests give their own checker, settings,
    // store and server.
    Updater(update::UpdateController& controller, Prefs& prefs, Defaults& store, std::string base = feedBase);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    Signal<> objectWillChange;
    // The checker's flags as the settings window sees them; handed to it once started.
    Setting<bool> automaticallyChecks;
    Setting<bool> automaticallyDownloads;
    // The newer version the last check found; nothing when it found none.
    Published<std::optional<std::string>> availableVersion;

    void start();
    bool started() const { return started_; }
    // A check the user asked for: its window tells the outcome.
    void checkForUpdates();
    // The feed asked for now: a usable "UpdateFeedTestURL", else the language's feed.
    std::string feedAddress() const;
    // Writes the interface language as the program's one-element preferred-language list.
    static void syncLanguage(Prefs& prefs, Defaults& store);
    // https, or http to 127.0.0.1 for a feed served by a test.
    static bool acceptableTestFeed(const std::string& address);

private:
    void quietCheck();

    update::UpdateController& controller_;
    Prefs& prefs_;
    Defaults& store_;
    std::string base_;
    bool started_ = false;
    dispatch::RepeatingTimer quietTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
