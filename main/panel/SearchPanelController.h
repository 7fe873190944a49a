#pragma once
// The object behind the floating search panel: it builds the panel's views and the objects
// that work on them (showing and hiding, searching and the footer, the commands on the rows,
// the hand-over to decks and drags, the keys, the menus, the docking), gives each what it works
// with and connects them. It keeps the panel's look, size and language in step with the
// settings. Main thread only.
//
// The shell makes one, opens it through toggle() and show(), and hears settingsRequested().
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/library/LibraryNames.h"
#include "main/search/SearchResult.h"
#include "platform/observable/Published.h"

class QAction;
class QLabel;
class QToolButton;
class QWidget;

namespace cratel {

class DeckHandOver;
class DeckLoader;
class EdgeTabWindow;
class IndexStatus;
class Indexer;
class Learning;
class PanelBackgroundView;
class PanelDocking;
class PanelKeys;
class PanelMenus;
class PanelSearch;
class PanelVisibility;
class PassThroughImageView;
class PassThroughLabel;
class Pins;
class Prefs;
class ResultCommands;
class ResultsListView;
class SearchEngine;
class SearchFieldEditor;
class SearchPanel;
class SearchPanelDockingHost;
class TempoFix;

namespace desktop {
class Workspace;
}
namespace x11 {
class ButtonPresses;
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
        // The DJ programs' tempo and key of a track; empty: none.
        std::function<LibraryNames::Tempo(const std::string& path)> libraryTempo;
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
    // A new checkable "Always on Top" item for any menu; `parent` owns it.
    QAction* alwaysOnTopItem(QObject* parent);
    // Hides the panel (unless Always on Top), then asks the shell for the Settings window.
    void openSettings();

    // The panel's palette changed: colours drawn from it are taken again.
    void retheme();

    // The parts, for the shell's tests and the panel's own.
    PanelVisibility& visibility() const { return *visibility_; }
    PanelSearch& search() const { return *search_; }
    ResultCommands& commands() const { return *commands_; }
    DeckHandOver& handOver() const { return *handOver_; }
    PanelKeys& keys() const { return *keys_; }
    PanelMenus& menus() const { return *menus_; }
    PanelDocking& docking() const;
    EdgeTabWindow& edgeTab() const;
    // The current showing was started by the edge tab.
    bool openedFromTab() const;

    // The views.
    SearchPanel& panel() const { return *panel_; }
    PanelBackgroundView& background() const { return *background_; }
    SearchFieldEditor& field() const { return *field_; }
    QToolButton& gear() const { return *gear_; }
    QLabel& updateBadge() const { return *updateBadge_; }
    QLabel& footer() const;
    ResultsListView& list() const { return *list_; }
    const std::vector<SearchResult>& results() const;

Q_SIGNALS:
    // The panel has hidden itself for the Settings window, which is the shell's to open.
    void settingsRequested();

private:
    struct Owned;

    void build();
    void buildViews(const Environment& env);
    void styleViews();
    void makeParts(Environment& env);
    void makeSearch(Environment& env);
    void makeVisibility(Environment& env);
    void makeCommands(Environment& env);
    void makeHandOver(Environment& env);
    void makeMenus(Environment& env);
    void makeKeys();
    void connectViews();
    void subscribe();
    void layoutPanel();
    void applyLanguage();
    void reloadList();
    void updateFieldDirection();

    std::unique_ptr<Owned> owned_;
    Prefs& prefs_;
    Indexer* indexer_;

    SearchPanel* panel_ = nullptr;
    PanelBackgroundView* background_ = nullptr;
    SearchFieldEditor* field_ = nullptr;
    PassThroughImageView* searchIcon_ = nullptr;
    QToolButton* gear_ = nullptr;
    QLabel* updateBadge_ = nullptr;
    QWidget* separator_ = nullptr;
    ResultsListView* list_ = nullptr;
    PassThroughLabel* footer_ = nullptr;

    std::unique_ptr<PanelSearch> search_;
    std::unique_ptr<PanelVisibility> visibility_;
    std::unique_ptr<ResultCommands> commands_;
    std::unique_ptr<DeckHandOver> handOver_;
    std::unique_ptr<PanelMenus> menus_;
    std::unique_ptr<PanelKeys> keys_;
    // Last: it works with the visibility, and when docked it places the tab as it is made.
    std::unique_ptr<SearchPanelDockingHost> docking_;
    std::vector<Subscription> bag_;
};

}  // namespace cratel
