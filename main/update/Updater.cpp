/*
 * Connects the update controller to the app's settings and to the main queue. The controller asks
 * here for the feed address and reports what it found, which becomes availableVersion on the main
 * queue. start() must run before the two switches reach the controller or quiet checks happen; a
 * check by the user skips those conditions.
 */
#include "main/update/Updater.h"

#include <QUrl>

#include "main/install/AppVersion.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

Updater::Updater(update::UpdateController& controller, Prefs& prefs, Defaults& store, std::string base)
    : automaticallyChecks(objectWillChange, {true,
                                             [this](const bool& on) {
                                                 // Before start() a change stays local, so copying
                                                 // the controller's own values in does not send them
                                                 // back.
                                                 if (started_) controller_.setAutomaticallyChecks(on);
                                             }}),
      automaticallyDownloads(objectWillChange, {false,
                                                [this](const bool& on) {
                                                    if (started_) controller_.setAutomaticallyDownloads(on);
                                                }}),
      controller_(controller),
      prefs_(prefs),
      store_(store),
      base_(std::move(base)) {
    // The block may run after this object is gone, so it tests the weak token on the main queue
    // before touching a member.
    auto onMain = [alive = std::weak_ptr<bool>(alive_), this](std::optional<std::string> version) {
        dispatch::mainQueue().async([alive, this, version = std::move(version)] {
            if (!alive.expired()) availableVersion = version;
        });
    };
    controller_.setDelegate({
        .feedAddress = [this] { return feedAddress(); },
        .foundUpdate = [onMain](const std::string& version) { onMain(version); },
        .foundNoUpdate = [onMain] { onMain(std::nullopt); },
    });
}

// The delegate's functions capture this, so they are taken away first.
Updater::~Updater() { controller_.setDelegate({}); }

void Updater::start() {
    controller_.start();
    automaticallyChecks = controller_.automaticallyChecks();
    automaticallyDownloads = controller_.automaticallyDownloads();
    // Set only after both values are copied from the controller.
    started_ = true;
    auto& main = dispatch::mainQueue();
    main.asyncAfter(dispatch::seconds(firstCheckSeconds), [alive = std::weak_ptr<bool>(alive_), this] {
        if (!alive.expired()) quietCheck();
    });
    quietTimer_ = dispatch::RepeatingTimer(main, dispatch::seconds(checkIntervalSeconds),
                                           [alive = std::weak_ptr<bool>(alive_), this] {
                                               if (!alive.expired()) quietCheck();
                                           });
}

// The switch is read at each tick, so turning it off silences the timer without stopping it.
void Updater::quietCheck() {
    if (!started_ || !automaticallyChecks.get() || controller_.sessionInProgress()) return;
    controller_.checkInBackground();
}

void Updater::checkForUpdates() { controller_.checkByUser(); }

bool Updater::acceptableTestFeed(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

// Worked out at each request, so a language change applies to the next one. "he" ends in
// appcast-he.xml, any other language in appcast-en.xml.
std::string Updater::feedAddress() const {
    if (auto test = store_.string(testFeedKey); test && !test->empty() && acceptableTestFeed(*test)) return *test;
    const std::string id = prefs_.language.get() == "he" ? "he" : "en";
    return base_ + "/appcast-" + id + ".xml";
}

void Updater::syncLanguage(Prefs& prefs, Defaults& store) {
    // Stored as a list of one: "he" becomes ["he"].
    store.set(languagesKey, nlohmann::json::array({prefs.language.get()}));
}

}  // namespace cratel
