#pragma once
// Learns where the decks of a DJ program are: the user clicks the track name on the left deck
// and then on the right deck while a banner says what to do, and the two points are stored as
// fractions of the program's window. Clicks are seen as raw presses of the whole session;
// clicks on our own windows (the banner among them) never count. Main thread only.
//
// The search panel starts it when DeckLoader::check says needsCalibration; the settings
// window offers start() as a button.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "main/input/CalibrationBanner.h"
#include "main/input/DeckLoader.h"
#include "platform/x11/RawButtonEvents.h"

namespace cratel {

class Prefs;

class DeckCalibration {
public:
    struct Services {
        DeckLoader& loader;
        x11::RawButtonEvents& clicks;
        dispatch::Queue& queue;  // the delayed close
        std::function<bool(uint64_t window)> ownsWindow;
        Prefs& prefs;  // the banner's look
    };

    static constexpr double closeAfterDone = 2.2;  // seconds the done message stays

    explicit DeckCalibration(Services services);
    ~DeckCalibration();
    DeckCalibration(const DeckCalibration&) = delete;
    DeckCalibration& operator=(const DeckCalibration&) = delete;

    // Shows the banner and waits for the two clicks; a calibration already running ends first.
    void start();
    // Stops waiting for clicks and closes the banner.
    void stop();
    bool isRunning() const { return listening_; }

    // The banner while it shows, else null.
    CalibrationBanner* banner() const { return banner_.data(); }

    // Whether a window belongs to this program (any of its Qt windows).
    static bool isOwnWindow(uint64_t window);

private:
    void clicked(x11::Point at, uint64_t window);
    void say(const std::string& text, bool warn);
    void sayStep();

    Services services_;
    QPointer<CalibrationBanner> banner_;
    bool listening_ = false;
    std::vector<x11::Point> points_;
    std::optional<DeckLoader::Target> target_;
    uint64_t generation_ = 0;  // of the calibration the banner shows
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
