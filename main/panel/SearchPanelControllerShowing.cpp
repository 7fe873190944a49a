// Showing and hiding the panel, the focus rules, clicks elsewhere, and searching.
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "main/core/Prefs.h"
#include "main/panel/PanelText.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "main/panel/SearchPanelDockingHost.h"
#include "main/search/SearchEngine.h"
#include "platform/x11/ButtonPresses.h"
#include "platform/x11/WindowHints.h"

namespace cratel {

void SearchPanelController::toggle() {
    if (panel_->isVisible()) return hide(false, true);
    show();
}

void SearchPanelController::show(const std::optional<QString>& query) {
    if (query) field_->setText(*query);
    userInteracted_ = true;
    placeForOpening();
    present();
}

void SearchPanelController::present() {
    presentWork_.cancel();
    // Closed and opened again at once (a double press of the shortcut): the window manager
    // must be done with the old window first, or it forgets the new one's place and focus.
    if (!panel_->isVisible() && panel_->testAttribute(Qt::WA_WState_Created) && presentWaits_ < 40 &&
        x11::stillManaged(panel_->winId())) {
        ++presentWaits_;
        presentWork_ = after(0.005, [](auto& c) { c.present(); });
        return;
    }
    presentWaits_ = 0;
    // A close still pending from the last showing must not catch this one before the window
    // manager has made it active.
    resignWork_.cancel();
    panelPresented();
    layoutPanel();
    panel_->setWindowOpacity(1);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    syncActiveWindow();
    field_->setFocus(Qt::ActiveWindowFocusReason);
    field_->selectAll();
    runSearch();
    updateFooter();
    if (!clickMonitor_) installClickMonitor();
}

// Shown again within moments of being hidden, the panel gets the keyboard back before Qt has let
// go of it as the focused window, so Qt sees no change and never makes the widget active again.
void SearchPanelController::syncActiveWindow() {
    if (QGuiApplication::focusWindow() != panel_->windowHandle() || QApplication::activeWindow() == panel_) return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(panel_);
    QT_WARNING_POP
}

void SearchPanelController::hide(bool keepText, bool force) {
    if (Prefs::shared().alwaysOnTop.get() && !force) return;
    keepFocusUntil_ = dispatch::TimePoint::min();
    presentWork_.cancel();
    presentWaits_ = 0;
    cancelCollapse();
    if (clickMonitor_) removeClickMonitor();
    if (!panel_->isVisible()) return;
    panel_->hide();
    showTabIfDocked();
    if (!keepText && Prefs::shared().afterLoad.get() != 1) {
        field_->clear();
        runSearch();
    }
}

void SearchPanelController::runSearch() {
    const std::string text = field_->text().toStdString();
    displayTokens_ = PanelText::displayTokens(text);
    engine_->search(text, [self = QPointer<SearchPanelController>(this)](std::vector<SearchResult> results) {
        if (self) self->searchCompleted(std::move(results));
    });
}

// The engine only answers the newest search, so what arrives here is never stale.
void SearchPanelController::searchCompleted(std::vector<SearchResult> found) {
    list_->setResults(std::move(found), displayTokens_);
    if (!results().empty()) list_->selectOnly(0);
    layoutPanel();
    updateFooter();
}

void SearchPanelController::textEdited() {
    userInteracted_ = true;
    runSearch();
}

bool SearchPanelController::hasDialog() const {
    for (const QDialog* dialog : panel_->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->isWindow()) return true;
    return false;
}

void SearchPanelController::reclaimFocus(bool moveCaret) {
    if (!panel_->isVisible() || hasDialog()) return;
    panel_->raise();
    panel_->activateWindow();
    syncActiveWindow();
    if (!field_->hasFocus()) field_->setFocus(Qt::ActiveWindowFocusReason);
    if (moveCaret) {
        field_->deselect();
        field_->setCursorPosition(static_cast<int>(field_->text().size()));
    }
}

// The panel lost the keyboard. A short delay lets a drag, a dialog or the panel's own return to
// the front settle before anything closes.
void SearchPanelController::onDeactivated() {
    if (isDragging_ || isDeckLoading_ || hasDialog()) return;
    if (now() < keepFocusUntil_) {
        after(0.05, [](auto& c) { c.reclaimFocus(true); });
        return;
    }
    if (!Prefs::shared().hideOnDeactivate.get()) return;
    resignWork_ = after(0.05, [](auto& c) {
        if (!c.panel_->isActiveWindow() && !c.isDragging_ && !c.hasDialog()) c.hide(false, false);
    });
}

void SearchPanelController::installClickMonitor() {
    clickMonitor_ = true;
    presses_->start();
}

void SearchPanelController::removeClickMonitor() {
    clickMonitor_ = false;
    presses_->stop();
}

// Presses on our own windows, and those that close one of our menus, are not elsewhere.
bool SearchPanelController::isOwnWindowAt(const QPoint& global) const {
    if (QApplication::activePopupWidget()) return true;
    // The panel's window reaches below its shape, where presses go to what lies underneath.
    const QWidget* window = QApplication::topLevelAt(global);
    return window && (window != panel_ || panel_->shownFrame().contains(global));
}

void SearchPanelController::pressedElsewhere() {
    if (!clickMonitor_ || !Prefs::shared().hideOnDeactivate.get() || isDragging_ || isDeckLoading_) return;
    const QPoint at = QCursor::pos();
    if (panel_->shownFrame().contains(at) || isOwnWindowAt(at)) return;
    hide(false, false);
}

// The panel's own watch on presses and keys: a press on an inactive panel takes the keyboard
// back, and Ctrl shortcuts reach the panel's commands before any view.
bool SearchPanelController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !panel_ || widget->window() != panel_) return false;
    if (type == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if ((button == Qt::LeftButton || button == Qt::RightButton) && !panel_->isActiveWindow())
            reclaimFocus(false);
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    return key.modifiers().testFlag(Qt::ControlModifier) && handleShortcutKey(key);
}

void SearchPanelController::placeForOpening() { docking_->docking.placeForOpening(); }

void SearchPanelController::panelDropped(QPoint at) { docking_->docking.panelDropped(QtDockScreens::toDock(at)); }

void SearchPanelController::pointerEnteredPanel() { docking_->docking.pointerEnteredPanel(); }
void SearchPanelController::pointerLeftPanel() { docking_->docking.pointerLeftPanel(); }
void SearchPanelController::cancelCollapse() { docking_->docking.cancelCollapse(); }
void SearchPanelController::panelPresented() { docking_->docking.panelPresented(); }
void SearchPanelController::showTabIfDocked() { docking_->docking.showTabIfDocked(); }

PanelDocking& SearchPanelController::docking() const { return docking_->docking; }
EdgeTabWindow& SearchPanelController::edgeTab() const { return docking_->tab; }
bool SearchPanelController::openedFromTab() const { return docking_->docking.openedFromTab(); }

}  // namespace cratel
