#pragma once
// The welcome window: shown 0.5 s after the very first launch and from the tray menu's "How
// to Use Cratel". Made on the first show() and kept; "Got it", "Try it now" and the close
// button only hide it. Main thread only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace cratel {

class HotKeyManager;
class Prefs;
class WelcomeView;

class WelcomeWindowController {
public:
    static constexpr double tryDelaySeconds = 0.25;

    explicit WelcomeWindowController(Prefs& prefs, HotKeyManager* hotkeys = nullptr,
                                     std::function<bool()> trayAvailable = {});
    ~WelcomeWindowController();

    void show();
    void close();
    // What "Try it now" does once the window is hidden (the shell opens the search panel).
    std::function<void()> onTry;

    QWidget* window() const { return window_; }
    WelcomeView* view() const { return view_; }

private:
    void tryIt();

    Prefs& prefs_;
    HotKeyManager* hotkeys_;
    std::function<bool()> trayAvailable_;
    QPointer<QWidget> window_;
    WelcomeView* view_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
