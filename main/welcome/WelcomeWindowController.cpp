/*
 * Builds the welcome window when it is first needed, then hides and raises that same window. The
 * view gets two callbacks: one hides the window, the other hides it and runs onTry from the main
 * queue after a short delay.
 */
#include "main/welcome/WelcomeWindowController.h"

#include <QCoreApplication>

#include "main/core/Prefs.h"
#include "main/input/HotKeyManager.h"
#include "main/welcome/AppWindow.h"
#include "main/welcome/WelcomeView.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

WelcomeWindowController::WelcomeWindowController(Prefs& prefs, HotKeyManager* hotkeys,
                                                 std::function<bool()> trayAvailable)
    : prefs_(prefs), hotkeys_(hotkeys), trayAvailable_(std::move(trayAvailable)) {}

WelcomeWindowController::~WelcomeWindowController() {
    // The shared instance outlives the application object; its windows went with it.
    if (QCoreApplication::instance()) delete window_.data();
}

void WelcomeWindowController::show() {
    // The QPointer reads null once the window has been destroyed elsewhere, and show() then builds
    // a new window and view.
    if (!window_) {
        // Callbacks test this weak reference first, so a late one does not touch a destroyed
        // controller.
        const std::weak_ptr<bool> alive = alive_;
        view_ = new WelcomeView(
            prefs_, hotkeys_, trayAvailable_,
            [this, alive] {
                if (!alive.expired()) close();
            },
            [this, alive] {
                if (!alive.expired()) tryIt();
            });
        window_ = AppWindow::create(view_, WelcomeView::width, prefs_);
        window_->setObjectName("welcome");
        AppWindow::centre(*window_);
    }
    AppWindow::bringToFront(*window_);
}

void WelcomeWindowController::close() {
    if (window_) window_->hide();
}

void WelcomeWindowController::tryIt() {
    close();
    dispatch::mainQueue().asyncAfter(dispatch::seconds(tryDelaySeconds), [this, alive = std::weak_ptr<bool>(alive_)] {
        // onTry is read when the delay ends, so a handler set meanwhile is used.
        if (!alive.expired() && onTry) onTry();
    });
}

}  // namespace cratel
