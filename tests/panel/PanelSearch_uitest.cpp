// The panel's searching and footer, built alone over an engine of its own: what an edit, an
// index change and a flash do to the list and the footer, and the update badge.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "main/core/Formats.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/panel/PanelSearch.h"
#include "main/search/SearchEngine.h"
#include "tests/panel/PanelPartsTest.h"

namespace cratel::testing {
namespace {

// Takes the mp3 format whatever the path ends in, so each path used here has to be an mp3 for the
// track to make sense. An extension without a format gives 0.
TrackPtr track(const std::string& path) { return Track::make(path, Formats::formatForExt("mp3").value_or(0), 5'000'000, 0); }

class PanelSearchOnItsOwn : public PanelPartsTest {
protected:
    // The base comes first: it installs the main queue and joins the list to the field before the
    // search is built on them.
    void SetUp() override {
        PanelPartsTest::SetUp();
        prefs.hideSmallFiles = false;
        // The footer takes its count from the status and not from the snapshot, so the 3 is set by
        // hand to match the three tracks below.
        status.assign(status.count, int64_t{3});
        search = std::make_unique<PanelSearch>(
            PanelSearch::Views{panel, *field, *list, *footer, *badge, *gear},
            PanelSearch::Sources{engine, status, prefs, version, [] { return std::string("9.9"); },
                                 [this] { return shortcutWorks; }});
        QObject::connect(search.get(), &PanelSearch::resultsShown, [this] { ++shown; });
        QObject::connect(search.get(), &PanelSearch::edited, [this] { ++edits; });
        settle();
    }
    // The search goes while the engine and the widgets it refers to still exist. Then both queues
    // are drained, before the base takes the main queue away.
    void TearDown() override {
        search.reset();
        settle();
        PanelPartsTest::TearDown();
    }
    // Hides the base's settle without overriding it: wait() is the base's and still calls its own,
    // so after a wait queued searches need a call of this one.
    void settle() {
        // The sum runs both queues in every round, where || would skip the second. A search may
        // post its answer to the main queue, so rounds go on until neither had work.
        do QApplication::processEvents();
        while (searchQueue.runUntilIdle() + main.runUntilIdle() > 0);
    }
    std::string footerText() const { return footer->text().toStdString(); }

    SnapshotPtr snapshot = std::make_shared<IndexSnapshot>(
        std::vector<TrackPtr>{track("/music/Deep House.mp3"), track("/music/House Party.mp3"), track("/music/Techno.mp3")},
        1);
    dispatch::ManualQueue searchQueue{"search", clock};
    // Built after the search queue it refers to, and destroyed before it, since members are built
    // in the order of declaration.
    SearchEngine engine{[this] { return snapshot; }, {prefs, learning, pins}, searchQueue, &main};
    IndexStatus status;
    PanelSearch::VersionSource version;
    bool shortcutWorks = true;
    QLabel* footer = new QLabel(background);
    QLabel* badge = new QLabel(background);
    QToolButton* gear = new QToolButton(background);
    int shown = 0, edits = 0;
    std::unique_ptr<PanelSearch> search;
};

TEST_F(PanelSearchOnItsOwn, AnEditSearchesAndTheAnswerFillsTheListAndTheFooter) {
    panel.show();
    // Five key presses give five edits, but the queues stand still until settle, so the first four
    // searches are outdated before one is answered.
    QTest::keyClicks(field, "house");
    EXPECT_EQ(edits, 5);
    settle();
    ASSERT_EQ(search->results().size(), 2u);
    EXPECT_EQ(list->selectedRows(), std::vector<int>{0});
    EXPECT_EQ(search->displayTokens(), std::vector<std::string>{"house"});
    EXPECT_EQ(shown, 1) << "only the newest search is answered";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with "2 results".
    EXPECT_EQ(footerText().rfind("2 results", 0), 0u) << footerText();
}

TEST_F(PanelSearchOnItsOwn, AnIndexChangeSearchesAgainOnlyOnAShownPanelWithText) {
    field->setText("house");
    search->indexChanged();
    settle();
    EXPECT_EQ(shown, 0) << "hidden";
    // The snapshot still holds three tracks, so a 4 in the footer can come only from the status.
    status.assign(status.count, int64_t{4});
    field->clear();
    search->indexChanged();
    EXPECT_EQ(footerText().rfind("4 tracks indexed", 0), 0u) << footerText();

    panel.show();
    search->indexChanged();
    settle();
    EXPECT_EQ(shown, 0) << "shown, but nothing typed";
    field->setText("party");
    search->indexChanged();
    settle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(search->results().size(), 1u);
}

TEST_F(PanelSearchOnItsOwn, AFlashOutlastsFooterUpdatesForItsWholeTime) {
    search->flashFooter("Path copied");
    EXPECT_TRUE(search->footerFlashing());
    status.assign(status.scanning, true);
    search->updateFooter();
    // The text must still stand at 1.7 seconds and be gone at 1.7 + 0.1 = 1.8. The update asked
    // for meanwhile is not lost: the footer then shows the scan.
    wait(1.7);
    EXPECT_EQ(footerText(), "Path copied");
    wait(0.1);
    EXPECT_FALSE(search->footerFlashing());
    EXPECT_NE(footerText().find("updating library"), std::string::npos) << footerText();
}

TEST_F(PanelSearchOnItsOwn, TheShortcutIsOfferedOnlyWhereItWorks) {
    search->updateFooter();
    const std::string working = footerText();
    // The shortcut is asked about again at each footer update, so the change shows without
    // building the search anew.
    shortcutWorks = false;
    search->updateFooter();
    EXPECT_NE(working.find("to open/close"), std::string::npos) << working;
    EXPECT_EQ(footerText().find("to open/close"), std::string::npos) << footerText();
}

TEST_F(PanelSearchOnItsOwn, TheBadgeShowsANewVersionOnThePanelsTurn) {
    // A child widget counts as visible only when its window is shown, so the badge checks need an
    // open panel.
    panel.show();
    version.set(std::string("2.0"));
    EXPECT_FALSE(badge->isVisible()) << "the updater's turn";
    settle();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_TRUE(gear->toolTip().contains("2.0")) << gear->toolTip().toStdString();
    version.set(std::nullopt);
    settle();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(gear->toolTip().contains("2.0"));
}

}  // namespace
}  // namespace cratel::testing
