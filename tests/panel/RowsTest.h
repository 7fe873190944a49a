#pragma once
// Tests of the result rows: the program's settings, learning, pins and tempo corrections on a
// temporary home, what the DJ libraries know as a plain map, and a small window standing in
// for the search panel (a search field above the result list).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>
#include <map>

#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/ResultsListView.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "support/TempDir.h"
#include "support/desktop/FakeColorScheme.h"

namespace cratel::testing {

// One result; `tags` become the track's folded tag text.
struct Made {
    std::string path = {};
    uint16_t quality = 0;
    uint16_t bpm = 0;
    std::string key = {};
    std::optional<std::string> tags = {};
    bool learned = false;
    bool pinned = false;
};
SearchResult made(const Made& m);
std::vector<SearchResult> made(const std::vector<Made>& rows);

// The search panel's top, its list and its look, without the rest of the panel.
class RowsHost : public QWidget {
public:
    explicit RowsHost(RowSources sources);
    // Shows the results with the first row selected, sized as the panel sizes its list.
    void showResults(std::vector<SearchResult> results, std::vector<std::string> tokens);
    // Sizes the list to its rows (at most nine shown).
    void fit();
    const Prefs& prefs() const;

    QLineEdit* field;
    ResultsListView* table;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    RowSources sources();

    IsolatedHome home;
    Prefs& prefs = home.prefs();
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    Learning learning{home.dir().file("learning.json"), prefs};
    Pins pins{home.dir().file("pins.json")};
    std::map<std::string, LibraryNames::Tempo> library;
    desktop::FakeColorScheme desktopScheme;
};

}  // namespace cratel::testing
