#pragma once
// The panel's searching and its footer: every edit of the field searches again with the given
// engine, the answer fills the result list, and the footer line tells the counts, the shortcut
// and the version, or flashes a message for a moment. It also keeps the gear's update badge.
// Main thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/search/SearchResult.h"
#include "platform/observable/Published.h"

class QLabel;
class QToolButton;
class QWidget;

namespace cratel {

class IndexStatus;
class Prefs;
class ResultsListView;
class SearchEngine;
class SearchFieldEditor;

class PanelSearch final : public QObject {
    Q_OBJECT
public:
    using VersionSource = Published<std::optional<std::string>>;

    // The views it reads and writes; `panel` gives the palette and whether the panel shows.
    struct Views {
        QWidget& panel;
        SearchFieldEditor& field;
        ResultsListView& list;
        QLabel& footer;
        QLabel& updateBadge;
        QToolButton& gear;
    };
    struct Sources {
        SearchEngine& engine;
        IndexStatus& status;
        Prefs& prefs;
        VersionSource& availableVersion;
        std::function<std::string()> currentVersion;
        std::function<bool()> shortcutWorks;  // empty: the stored shortcut works
    };

    PanelSearch(Views views, Sources sources);

    // Searches for the field's text; the answer arrives on a later turn.
    void runSearch();
    // The index changed: a shown panel with a query searches again, else the count is redone.
    void indexChanged();
    void updateFooter();
    // A message in the footer, in the accent colour, for 1.8 seconds.
    void flashFooter(const QString& text);
    bool footerFlashing() const { return footerAccent_; }
    // The footer's and the badge's colours, taken again from the panel's palette.
    void restyle();
    // The texts in the interface language: the badge's tooltip and the footer.
    void applyLanguage();

    const std::vector<SearchResult>& results() const;
    // The query's words as the rows highlight them.
    const std::vector<std::string>& displayTokens() const { return displayTokens_; }

Q_SIGNALS:
    // The list holds a new answer (its first row selected): the panel is laid out for it.
    void resultsShown();
    // The user typed in the field.
    void edited();

private:
    void subscribe();
    void textEdited();
    void searchCompleted(std::vector<SearchResult> found);
    void showUpdateBadge(const std::optional<std::string>& version);
    void styleFooter();
    void styleUpdateBadge();

    Views views_;
    Sources sources_;
    std::vector<std::string> displayTokens_;
    bool footerAccent_ = false;
    std::vector<Subscription> bag_;
};

}  // namespace cratel
