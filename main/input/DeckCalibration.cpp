/*
 * Turns two accepted clicks into a saved pair of deck points. start() opens a new banner and
 * listens, clicked() checks each press and saves after the second, and stop() ends things at
 * whatever stage they are, so start(), the destructor, Cancel and the delayed close all go through
 * it.
 */
#include "main/input/DeckCalibration.h"

#include <QGuiApplication>
#include <QWindow>

#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"

namespace cratel {

DeckCalibration::DeckCalibration(Services services) : services_(std::move(services)) {}

DeckCalibration::~DeckCalibration() {
    stop();
    // The handler captures this, and the click source is only borrowed, so it must not keep it.
    services_.clicks.onLeftPress = nullptr;
}

bool DeckCalibration::isOwnWindow(uint64_t window) {
    if (window == 0) return false;
    // handle() is tested first because winId() would create a native window for one that has none
    // yet.
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == window) return true;
    return false;
}

void DeckCalibration::start() {
    stop();
    points_.clear();
    target_.reset();
    ++generation_;
    banner_ = new CalibrationBanner(services_.prefs, [this] { stop(); });
    sayStep();
    banner_->present();
    services_.clicks.onLeftPress = [this](x11::Point at, uint64_t window) { clicked(at, window); };
    services_.clicks.start();
    listening_ = true;
}

void DeckCalibration::stop() {
    if (listening_) {
        services_.clicks.stop();
        listening_ = false;
    }
    if (banner_) {
        banner_->hide();
        // Cancel gets here from its button's own clicked signal, so the banner is deleted later,
        // from the event loop.
        banner_->deleteLater();
        banner_ = nullptr;
    }
}

void DeckCalibration::sayStep() {
    if (points_.empty()) say(L("Click the track name on the LEFT deck of your DJ app"), false);
    else say(L("Now click the track name on the RIGHT deck"), false);
}

void DeckCalibration::say(const std::string& text, bool warn) {
    if (banner_) banner_->say(text, warn);
}

void DeckCalibration::clicked(x11::Point at, uint64_t window) {
    if (!listening_ || (services_.ownsWindow && services_.ownsWindow(window))) return;
    const std::optional<DeckLoader::Target> t = services_.loader.findDJWindow(at);
    // Both clicks must hit the same program; a refused one leaves the first point standing.
    if (!t || (target_ && t->app.key != target_->app.key)) {
        say(L("That wasn't on Mixxx, Serato, Traktor or rekordbox. Click the track name on the deck."), true);
        return;
    }
    target_ = t;
    points_.push_back(at);
    if (points_.size() < 2) return sayStep();

    services_.loader.save(points_, t->app, t->window);
    if (banner_)
        banner_->finish(L("Done! %@ and %@ now load to the decks of %@.", HotKeyCombo::keys(HotKeyCombo::shift, "←"),
                          HotKeyCombo::keys(HotKeyCombo::shift, "→"), t->app.name));
    services_.clicks.stop();
    listening_ = false;
    // Closes this calibration's banner only: a newer one started meanwhile stays.
    services_.queue.asyncAfter(dispatch::seconds(closeAfterDone),
                               [this, alive = std::weak_ptr<bool>(alive_), generation = generation_] {
                                   // alive is tested first: once it has expired, this is gone and
                                   // generation_ must not be read.
                                   if (alive.lock() && generation == generation_) stop();
                               });
}

}  // namespace cratel
