#pragma once
// The what's-new window after an update: the running version is recorded at every start, and
// the window opens 0.8 s after a start whose version differs from the one recorded before (or
// none was), never on the very first launch. Main thread only.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace cratel {

class Prefs;

class UpdatedWindowController {
public:
    static constexpr double delaySeconds = 0.8;

    explicit UpdatedWindowController(Prefs& prefs);
    ~UpdatedWindowController();

    // The version text the panel, the tray menu and this window show.
    static std::string currentVersion();
    // The what's-new lines of the interface language, from the files shipped with the program.
    static std::vector<std::string> notes();

    // Records the running version and schedules the window when it changed; true when scheduled.
    bool showIfUpdated();
    void show();
    // Orders the window out and lets it go.
    void close();
    QWidget* window() const { return window_; }

private:
    Prefs& prefs_;
    QPointer<QWidget> window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
