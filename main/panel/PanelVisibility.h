#pragma once
// When the panel shows and hides, and who has the keyboard: opening with the field focused,
// closing on Escape, on losing the keyboard and on a press elsewhere (each unless Always on Top
// is on), taking the keyboard back after a drag, a deck load or a dialog. What opening and
// closing mean to the rest of the panel (docking, searching, laying out) is given.
// Main thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/WorkItem.h"
#include "platform/observable/Signal.h"

class QPoint;

namespace cratel {

class Prefs;
class SearchFieldEditor;
class SearchPanel;

namespace x11 {
class ButtonPresses;
}

class PanelVisibility final : public QObject {
    Q_OBJECT
public:
    struct Views {
        SearchPanel& panel;
        SearchFieldEditor& field;
    };
    // The rest of the panel's part in opening and closing.
    struct Steps {
        std::function<void()> placeForOpening;  // before a showing asked for by the user
        std::function<void()> presenting;       // just before the panel shows
        std::function<void()> layout;
        std::function<void()> searchAgain;
        std::function<void()> updateFooter;
        std::function<void()> hiding;  // closing begins, shown or not
        std::function<void()> hidden;  // the panel has gone from the screen
        std::function<void(const QString& message)> flash;
    };

    // `presses` tells of every press of the session while the panel shows.
    PanelVisibility(Views views, x11::ButtonPresses& presses, Prefs& prefs, Steps steps);
    ~PanelVisibility() override;

    // Hides a visible panel even with Always on Top; otherwise opens it.
    void toggle();
    // Opens the panel, with `query` in the field when given.
    void show(const std::optional<QString>& query = std::nullopt);
    // Shows the panel above the others with the field focused, once the window manager is
    // done with its last showing.
    void present();
    // Closes the panel; does nothing while Always on Top is on unless forced. The text stays
    // when `keepText` or the after-load setting says so.
    void hide(bool keepText, bool force);
    // Escape: empties a field that holds text (and searches again), else closes the panel.
    void clearTextOrHide();
    // Makes the panel the active window again with the field focused, caret at the end when asked.
    void reclaimFocus(bool moveCaret);
    // For 1.5 seconds losing the keyboard brings it back, and it is taken back now and after
    // each delay: another program may take it a moment after a drop.
    void holdFocus(std::initializer_list<double> retries);
    void toggleAlwaysOnTop();

    // A deck load drags in another window: the panel leaves the screen meanwhile, keeping its
    // text, results and docking, and comes back when told.
    void stepAsideForDeckLoad();
    void returnAfterDeckLoad();

    // The panel lost the keyboard.
    void deactivated();

    bool clickMonitorInstalled() const { return clickMonitor_; }
    // The user clicked, typed or dragged in this showing.
    bool userInteracted() const { return userInteracted_; }
    void setUserInteracted(bool value) { userInteracted_ = value; }
    bool isDragging() const { return isDragging_; }
    void setDragging(bool dragging) { isDragging_ = dragging; }
    bool isDeckLoading() const { return isDeckLoading_; }
    // Until then, losing the keyboard brings the focus back instead of closing.
    dispatch::TimePoint keepFocusUntil() const { return keepFocusUntil_; }
    void setKeepFocusUntil(dispatch::TimePoint until) { keepFocusUntil_ = until; }

private:
    void syncActiveWindow();
    void returnWhenReleased(int waits);
    bool hasDialog() const;
    void installClickMonitor();
    void removeClickMonitor();
    void pressedElsewhere();
    bool isOwnWindowAt(const QPoint& global) const;

    Views views_;
    x11::ButtonPresses& presses_;
    Prefs& prefs_;
    Steps steps_;
    bool clickMonitor_ = false;
    bool userInteracted_ = false;
    bool isDragging_ = false;
    bool isDeckLoading_ = false;
    dispatch::TimePoint keepFocusUntil_ = dispatch::TimePoint::min();
    dispatch::WorkItem resignWork_;   // the delayed close after losing the keyboard
    dispatch::WorkItem presentWork_;  // a showing waiting for the window manager to let go
    int presentWaits_ = 0;
    Subscription alwaysOnTopChange_;
};

}  // namespace cratel
