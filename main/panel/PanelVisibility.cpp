#include "main/panel/PanelVisibility.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/panel/QueuedStep.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "platform/x11/ButtonPresses.h"
#include "platform/x11/WindowHints.h"

namespace cratel {

PanelVisibility::PanelVisibility(Views views, x11::ButtonPresses& presses, Prefs& prefs, Steps steps)
    : views_(views), presses_(presses), prefs_(prefs), steps_(std::move(steps)) {
    presses_.onPress = [this](int) { pressedElsewhere(); };
    // Acts on the value it carries: turning Always on Top on opens the panel.
    alwaysOnTopChange_ = prefs_.alwaysOnTop.subscribeChanges([this](bool on) {
        if (on) queued::later<PanelVisibility>(*this, [](auto& v) { v.show(); });
    });
}

PanelVisibility::~PanelVisibility() {
    removeClickMonitor();
    presses_.onPress = nullptr;
}

void PanelVisibility::toggle() {
    if (views_.panel.isVisible()) return hide(false, true);
    show();
}

void PanelVisibility::show(const std::optional<QString>& query) {
    if (query) views_.field.setText(*query);
    userInteracted_ = true;
    steps_.placeForOpening();
    present();
}

void PanelVisibility::present() {
    presentWork_.cancel();
    SearchPanel& panel = views_.panel;
    // Closed and opened again at once (a double press of the shortcut): the window manager
    // must be done with the old window first, or it forgets the new one's place and focus.
    if (!panel.isVisible() && panel.testAttribute(Qt::WA_WState_Created) && presentWaits_ < 40 &&
        x11::stillManaged(panel.winId())) {
        ++presentWaits_;
        presentWork_ = queued::after<PanelVisibility>(*this, 0.005, [](auto& v) { v.present(); });
        return;
    }
    presentWaits_ = 0;
    // A close still pending from the last showing must not catch this one before the window
    // manager has made it active.
    resignWork_.cancel();
    panel.matchCompositor();
    steps_.presenting();
    steps_.layout();
    panel.setWindowOpacity(1);
    panel.show();
    panel.raise();
    panel.activateWindow();
    syncActiveWindow();
    views_.field.setFocus(Qt::ActiveWindowFocusReason);
    views_.field.selectAll();
    steps_.searchAgain();
    steps_.updateFooter();
    if (!clickMonitor_) installClickMonitor();
}

// Shown again within moments of being hidden, the panel gets the keyboard back before Qt has let
// go of it as the focused window, so Qt sees no change and never makes the widget active again.
void PanelVisibility::syncActiveWindow() {
    SearchPanel& panel = views_.panel;
    if (QGuiApplication::focusWindow() != panel.windowHandle() || QApplication::activeWindow() == &panel) return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&panel);
    QT_WARNING_POP
}

void PanelVisibility::hide(bool keepText, bool force) {
    if (prefs_.alwaysOnTop.get() && !force) return;
    keepFocusUntil_ = dispatch::TimePoint::min();
    presentWork_.cancel();
    presentWaits_ = 0;
    steps_.hiding();
    if (clickMonitor_) removeClickMonitor();
    if (!views_.panel.isVisible()) return;
    views_.panel.hide();
    steps_.hidden();
    if (!keepText && prefs_.afterLoad.get() != 1) {
        views_.field.clear();
        steps_.searchAgain();
    }
}

void PanelVisibility::clearTextOrHide() {
    if (views_.field.text().isEmpty()) return hide(false, false);
    views_.field.clear();
    steps_.searchAgain();
}

bool PanelVisibility::hasDialog() const {
    for (const QDialog* dialog : views_.panel.findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->isWindow()) return true;
    return false;
}

void PanelVisibility::reclaimFocus(bool moveCaret) {
    SearchPanel& panel = views_.panel;
    SearchFieldEditor& field = views_.field;
    if (!panel.isVisible() || hasDialog()) return;
    panel.raise();
    panel.activateWindow();
    syncActiveWindow();
    if (!field.hasFocus()) field.setFocus(Qt::ActiveWindowFocusReason);
    if (moveCaret) {
        field.deselect();
        field.setCursorPosition(static_cast<int>(field.text().size()));
    }
}

void PanelVisibility::holdFocus(std::initializer_list<double> retries) {
    keepFocusUntil_ = queued::now() + dispatch::seconds(1.5);
    reclaimFocus(true);
    for (const double delay : retries)
        queued::after<PanelVisibility>(*this, delay, [](auto& v) {
            if (v.views_.panel.isVisible() && !v.isDragging_ && !v.views_.panel.isActiveWindow()) v.reclaimFocus(true);
        });
}

void PanelVisibility::toggleAlwaysOnTop() {
    prefs_.alwaysOnTop = !prefs_.alwaysOnTop.get();
    if (prefs_.alwaysOnTop.get())
        steps_.flash(QString::fromStdString(L("Always on Top is on: the search bar stays open above every app")));
}

void PanelVisibility::stepAsideForDeckLoad() {
    isDeckLoading_ = true;
    views_.panel.hide();
}

void PanelVisibility::returnAfterDeckLoad() { returnWhenReleased(0); }

void PanelVisibility::returnWhenReleased(int waits) {
    SearchPanel& panel = views_.panel;
    // As when opening: the window manager must be done with the hidden window first.
    if (!panel.isVisible() && waits < 40 && x11::stillManaged(panel.winId())) {
        queued::after<PanelVisibility>(*this, 0.005, [waits](auto& v) { v.returnWhenReleased(waits + 1); });
        return;
    }
    panel.show();
    panel.raise();
    isDeckLoading_ = false;
    holdFocus({0.2, 0.6});
}

// A short delay lets a drag, a dialog or the panel's own return to the front settle before
// anything closes.
void PanelVisibility::deactivated() {
    if (isDragging_ || isDeckLoading_ || hasDialog()) return;
    if (queued::now() < keepFocusUntil_) {
        queued::after<PanelVisibility>(*this, 0.05, [](auto& v) { v.reclaimFocus(true); });
        return;
    }
    if (!prefs_.hideOnDeactivate.get()) return;
    resignWork_ = queued::after<PanelVisibility>(*this, 0.05, [](auto& v) {
        if (!v.views_.panel.isActiveWindow() && !v.isDragging_ && !v.hasDialog()) v.hide(false, false);
    });
}

void PanelVisibility::installClickMonitor() {
    clickMonitor_ = true;
    presses_.start();
}

void PanelVisibility::removeClickMonitor() {
    clickMonitor_ = false;
    presses_.stop();
}

// Presses on our own windows, and those that close one of our menus, are not elsewhere.
bool PanelVisibility::isOwnWindowAt(const QPoint& global) const {
    if (QApplication::activePopupWidget()) return true;
    // The panel's window reaches below its shape, where presses go to what lies underneath.
    const QWidget* window = QApplication::topLevelAt(global);
    return window && (window != &views_.panel || views_.panel.shownFrame().contains(global));
}

void PanelVisibility::pressedElsewhere() {
    if (!clickMonitor_ || !prefs_.hideOnDeactivate.get() || isDragging_ || isDeckLoading_) return;
    const QPoint at = QCursor::pos();
    if (views_.panel.shownFrame().contains(at) || isOwnWindowAt(at)) return;
    hide(false, false);
}

}  // namespace cratel
