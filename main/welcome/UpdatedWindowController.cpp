/*
 * Decides at start whether the what's-new window is due, and owns the window it opens. Delayed and
 * clicked callbacks hold a weak reference to alive_ and do nothing once the controller is gone.
 */
#include "main/welcome/UpdatedWindowController.h"

#include <QCoreApplication>

#include "main/core/AppLanguage.h"
#include "main/core/AppResources.h"
#include "main/core/Prefs.h"
#include "main/install/AppVersion.h"
#include "main/welcome/AppWindow.h"
#include "main/welcome/UpdatedView.h"
#include "main/welcome/WhatsNewNotes.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

UpdatedWindowController::UpdatedWindowController(Prefs& prefs) : prefs_(prefs) {}

UpdatedWindowController::~UpdatedWindowController() {
    // The shared instance outlives the application object; its windows went with it.
    if (QCoreApplication::instance()) delete window_.data();
}

std::string UpdatedWindowController::currentVersion() { return AppVersion::currentVersion(); }

std::vector<std::string> UpdatedWindowController::notes() {
    return WhatsNewNotes::read(AppResources::file(WhatsNewNotes::fileName(AppLanguage::current().rtl)));
}

bool UpdatedWindowController::showIfUpdated() {
    const std::string running = currentVersion();
    // Read before the next line overwrites it. Recording comes before the early returns, so a
    // first launch stores its version too.
    const std::optional<std::string> recorded = prefs_.lastRunVersion();
    prefs_.setLastRunVersion(running);
    if (!prefs_.hasLaunchedBefore()) return false;
    // An empty optional equals no string, so a missing record counts as a change. Recorded "1.2"
    // and running "1.3" schedules the window; the next start finds "1.3" twice and does not.
    if (recorded == running) return false;
    dispatch::mainQueue().asyncAfter(dispatch::seconds(delaySeconds), [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) show();
    });
    return true;
}

void UpdatedWindowController::show() {
    auto close = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) this->close();
    };
    auto* view = new UpdatedView(currentVersion(), notes(), close);
    QWidget* window = AppWindow::create(view, UpdatedView::width, prefs_);
    window->setObjectName("whatsNew");
    // A window from an earlier show() is replaced, so there is at most one.
    delete window_.data();
    window_ = window;
    AppWindow::centre(*window);
    AppWindow::bringToFront(*window);
}

void UpdatedWindowController::close() {
    if (!window_) return;
    window_->hide();
    // The click that leads here comes from a button inside this window, so deletion waits for the
    // event loop. Clearing window_ at once makes a second close() do nothing.
    window_->deleteLater();
    window_ = nullptr;
}

}  // namespace cratel
