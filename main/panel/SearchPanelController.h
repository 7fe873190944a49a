#pragma once
// The one object behind the floating search panel. It builds the panel's views, searches the
// index on every keystroke with its own engine, fills the result list and sizes the panel to
// it, shows, hides and re-focuses the panel (Escape, clicks elsewhere, losing the keyboard,
// Always on Top), and writes the footer line of hints and counts, which can flash a message.
// It follows the settings that change its look and its rows; its menus are PanelMenus'.
// Main thread only.
//
// The shell makes one, opens it through toggle() and show(), and hears settingsRequested().
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/search/SearchResult.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/WorkItem.h"
#include "platform/observable/Published.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMessageBox;
class QToolButton;
class QWidget;

namespace cratel {

class DeckLoader;
class IndexStatus;
class Indexer;
class Learning;
class Pins;
class TempoFix;
class PanelBackgroundView;
class PassThroughImageView;
class PassThroughLabel;
class SearchEngine;
class SearchFieldEditor;
class SearchPanel;
class SearchPanelDockingHost;
class ResultsListView;
class EdgeTabWindow;
class PanelDocking;
class PanelMenus;
class Prefs;

namespace dispatch {
class SerialQueue;
}
namespace desktop {
class Workspace;
}
namespace x11 {
class ButtonPresses;
struct Keymap;
}

class SearchPanelController final : public QObject {
    Q_OBJECT
public:
    using VersionSource = Published<std::optional<std::string>>;

    // What the panel works with, all given by the program (or a test).
    struct Environment {
        Prefs* prefs = nullptr;
        Indexer* indexer = nullptr;            // when given, its changes search again
        SearchEngine* engine = nullptr;        // null: one of its own over `indexer`
        IndexStatus* status = nullptr;
        Learning* learning = nullptr;  // stars and picks
        Pins* pins = nullptr;
        TempoFix* tempoFix = nullptr;  // doubled and halved tempos
        x11::ButtonPresses* presses = nullptr;  // every press of the session
        VersionSource* availableVersion = nullptr;
        std::function<std::string()> currentVersion;
        desktop::Workspace* workspace = nullptr;  // the desktop's file manager and openers
        // Asked on the first deck load (the program's loader needs the X server); empty: no decks.
        std::function<DeckLoader&()> deckLoader;
        std::function<void()> startCalibration;
        std::function<void(const std::string& path)> retag;  // after a tag repair; empty: the indexer's
        std::function<bool()> shortcutWorks;                 // empty: the stored shortcut works
    };

    explicit SearchPanelController(Environment env);
    ~SearchPanelController() override;

    // Hides a visible panel even with Always on Top; otherwise opens it.
    void toggle();
    // Opens the panel, with `query` in the field when given.
    void show(const std::optional<QString>& query = std::nullopt);
    // Closes the panel; does nothing while Always on Top is on unless forced. The text stays
    // when `keepText` or the after-load setting says so.
    void hide(bool keepText, bool force);
    // Makes the panel the active window again with the field focused, caret at the end when asked.
    void reclaimFocus(bool moveCaret);
    // Escape: empties a field that holds text (and searches again), else closes the panel.
    void clearTextOrHide();
    // A message in the footer, in the accent colour, for 1.8 seconds.
    void flashFooter(const QString& text);
    // A new checkable "Always on Top" item for any menu; `parent` owns it.
    QAction* alwaysOnTopItem(QObject* parent);
    void toggleAlwaysOnTop();
    // Hides the panel (unless Always on Top), then asks the shell for the Settings window.
    void openSettings();

    // Commands on the selected rows; with none selected they do nothing.
    void revealSelected();
    void openSelected();
    void copyFiles();
    void copyPaths();
    void doubleTime();
    void halfTime();
    void originalTime();
    void starSelected();
    void forgetSelected();
    void pinSelected();
    void unpinSelected();
    // The tracks of the selected rows in ascending row order.
    std::vector<TrackPtr> selectedTracks() const;
    static std::vector<std::string> pathsOf(const std::vector<TrackPtr>& tracks);

    // Handing a track on: drags out of the list, deck loads, the repair of reversed Hebrew.
    void loadToDeck(int side);  // 0 left, 1 right; the selected track, else the first
    void fixReversedTags(const TrackPtr& track);
    // A drag of these rows begins, and ends at `at` (global) with the drop's action; the list's
    // drag runs between the two.
    void dragBegan(const std::vector<int>& rows);
    void dragEnded(QPoint at, bool dropped);
    // The repair's question or failure while it shows, else null.
    QMessageBox* repairDialog() const;

    // Called by the panel's views.
    void onDeactivated();
    bool fieldCommand(const QKeyEvent& event);
    bool handleShortcutKey(const QKeyEvent& event);
    // The panel's palette changed: colours drawn from it are taken again.
    void retheme();

    // The views and state, for the docking and row code of the same panel and for tests.
    SearchPanel& panel() const { return *panel_; }
    PanelBackgroundView& background() const { return *background_; }
    SearchFieldEditor& field() const { return *field_; }
    QToolButton& gear() const { return *gear_; }
    QLabel& updateBadge() const { return *updateBadge_; }
    QLabel& footer() const;
    ResultsListView& list() const { return *list_; }
    PanelMenus& menus() const { return *menus_; }
    const std::vector<SearchResult>& results() const;
    const std::vector<std::string>& displayTokens() const { return displayTokens_; }
    bool clickMonitorInstalled() const { return clickMonitor_; }
    PanelDocking& docking() const;
    EdgeTabWindow& edgeTab() const;
    // The current showing was started by the edge tab.
    bool openedFromTab() const;
    bool footerFlashing() const { return footerAccent_; }

    // The user clicked, typed or dragged in this showing.
    bool userInteracted() const { return userInteracted_; }
    bool isDragging() const { return isDragging_; }
    bool isDeckLoading() const { return isDeckLoading_; }
    // Until then, losing the keyboard brings the focus back instead of closing.
    dispatch::TimePoint keepFocusUntil() const { return keepFocusUntil_; }
    void setKeepFocusUntil(dispatch::TimePoint until) { keepFocusUntil_ = until; }

Q_SIGNALS:
    // The panel has hidden itself for the Settings window, which is the shell's to open.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Owned;
    friend class SearchPanelDockingHost;

    void build();
    void styleViews();
    void makeMenus();
    void subscribe();
    void present();
    void syncActiveWindow();
    void runSearch();
    void searchCompleted(std::vector<SearchResult> results);
    void layoutPanel();
    void updateFooter();
    void applyLanguage();
    void showUpdateBadge(const std::optional<std::string>& version);
    void styleFooter();
    void styleUpdateBadge();
    void reloadList();
    void textEdited();
    void updateFieldDirection();
    void moveSelection(int step);
    void activateSelected(bool command);
    bool copySelectionIfNoText();
    const x11::Keymap& keymap();
    void changeTempo(int steps);
    uint16_t baseTempo(const Track& track) const;
    void refreshAfterUnpin();
    void notePlayed(const std::vector<std::string>& paths);
    void recordPick(const std::vector<std::string>& paths);
    void dragRows(const std::vector<int>& rows);
    void reclaimFocusLater(std::initializer_list<double> delays);
    void deckLoadDone(int waits = 0);
    void showRepairFailure();
    void showRepairDialog(const QString& message, const QString& details, bool ask,
                         std::function<void(SearchPanelController&, bool fix)> finished);
    bool hasDialog() const;
    void installClickMonitor();
    void removeClickMonitor();
    void pressedElsewhere();
    bool isOwnWindowAt(const QPoint& global) const;
    // Runs `step` on a later turn of the main queue while this controller lives.
    void later(std::function<void(SearchPanelController&)> step);
    dispatch::WorkItem after(double seconds, std::function<void(SearchPanelController&)> step);
    dispatch::TimePoint now() const;

    // The docking moments (PanelDocking.h): where the panel opens, what its drop, enter and leave
    // reports do, and the tab's turns as the panel shows and hides.
    void placeForOpening();
    void panelDropped(QPoint at);
    void pointerEnteredPanel();
    void pointerLeftPanel();
    void cancelCollapse();
    void panelPresented();
    void showTabIfDocked();

    std::unique_ptr<Owned> owned_;
    Prefs& prefs_;
    Indexer* indexer_;
    IndexStatus& status_;
    Learning& learning_;
    Pins& pins_;
    TempoFix& tempoFix_;
    SearchEngine* engine_;
    x11::ButtonPresses* presses_;
    VersionSource& availableVersion_;
    std::function<std::string()> currentVersion_;
    desktop::Workspace& workspace_;
    std::function<DeckLoader&()> deckLoader_;
    std::function<void()> startCalibration_;
    std::function<void(const std::string&)> retag_;
    std::function<bool()> shortcutWorks_;

    SearchPanel* panel_ = nullptr;
    PanelBackgroundView* background_ = nullptr;
    SearchFieldEditor* field_ = nullptr;
    PassThroughImageView* searchIcon_ = nullptr;
    QToolButton* gear_ = nullptr;
    QLabel* updateBadge_ = nullptr;
    QWidget* separator_ = nullptr;
    ResultsListView* list_ = nullptr;
    PassThroughLabel* footer_ = nullptr;

    std::vector<std::string> displayTokens_;
    std::vector<std::string> draggedPaths_;
    std::unique_ptr<x11::Keymap> keymap_;  // read on the first Ctrl key
    QPointer<QMessageBox> repairDialog_;
    bool clickMonitor_ = false;
    bool userInteracted_ = false;
    bool isDragging_ = false;
    bool isDeckLoading_ = false;
    dispatch::TimePoint keepFocusUntil_ = dispatch::TimePoint::min();
    bool footerAccent_ = false;
    dispatch::WorkItem resignWork_;  // the delayed close after losing the keyboard
    dispatch::WorkItem presentWork_;  // a showing waiting for the window manager to let go
    int presentWaits_ = 0;
    std::unique_ptr<SearchPanelDockingHost> docking_;
    std::unique_ptr<PanelMenus> menus_;
    std::vector<Subscription> bag_;
};

}  // namespace cratel
