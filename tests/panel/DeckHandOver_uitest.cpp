// The hand-over of tracks, built alone on a bare panel with a deck loader on fakes: what a
// drag's end and a deck load's answers tell the stores, the rest of the panel and its showing,
// and the repair's dialogs on the panel.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <memory>

#include "input/DeckFakes_ui.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelVisibility.h"
#include "support/x11/FakeButtonPresses.h"
#include "tests/panel/PanelPartsTest.h"

namespace cratel::testing {
namespace {

// The hand-over under test sits between a real PanelVisibility and callbacks that only record:
// calibrations are counted, while retagged paths, flashed messages and played batches each go into
// a vector. A test therefore acts on handOver and then reads those records, the learning count and
// the panel's own state.
class DeckHandOverOnItsOwn : public PanelPartsTest {
protected:
    void SetUp() override {
        // The order matters: make() dereferences visibility, so that has to exist before the first
        // hand-over is built.
        PanelPartsTest::SetUp();
        auto nothing = [] {};
        visibility = std::make_unique<PanelVisibility>(
            PanelVisibility::Views{panel, *field}, presses, prefs,
            PanelVisibility::Steps{nothing, nothing, nothing, nothing, nothing, nothing, nothing, [](const QString&) {}});
        make(DeckHandOver::Decks{[this]() -> DeckLoader& { return loader; }, [this] { ++calibrations; },
                                 [this](const std::string& path) { retagged.push_back(path); }});
        // With a threshold of 1 a single counted drag is enough for learnedCount() to read 1.
        prefs.learnThreshold = 1;
    }
    void TearDown() override {
        // Goes in reverse of SetUp: the hand-over was given *visibility, and visibility the panel,
        // so each user goes before what it uses.
        handOver.reset();
        visibility.reset();
        PanelPartsTest::TearDown();
    }
    // Replaces any earlier hand-over, so a test can swap in other decks halfway; the recorders are
    // fixture fields and keep what they hold.
    void make(DeckHandOver::Decks decks) {
        handOver = std::make_unique<DeckHandOver>(
            DeckHandOver::Views{panel, *list}, *visibility, prefs, learning, std::move(decks),
            DeckHandOver::Reactions{
                .flash = [this](const QString& message) { flashed.push_back(message.toStdString()); },
                .played = [this](const std::vector<std::string>& paths) { played.push_back(paths); },
            });
    }
    void showWith(const std::vector<Made>& rows) {
        prefs.alwaysOnTop = false;
        visibility->show(QString("song"));
        showRows(rows);
        settle();
    }

    x11::FakeButtonPresses presses;
    Defaults deckStore{home.dir().file("deck-defaults.json")};
    x11::FakeWindowList windows;
    x11::FakeSyntheticMouse mouse;
    FakeDragSource dragSource;
    // Declared after the fakes and the store it is built from, since members are initialised in
    // declaration order and destroyed in reverse.
    DeckLoader loader{{windows, mouse, dragSource, deckStore, [] { return nullptr; }, main}};
    int calibrations = 0;
    std::vector<std::string> retagged;
    std::vector<std::string> flashed;
    std::vector<std::vector<std::string>> played;
    std::unique_ptr<PanelVisibility> visibility;
    std::unique_ptr<DeckHandOver> handOver;
};

TEST_F(DeckHandOverOnItsOwn, ADragCountsUnlessDroppedBackAndTheAfterLoadSettingDecidesTheShowing) {
    struct Case {
        const char* what;
        bool outside, dropped;
        int afterLoad;
        bool counted, visible;
    };
    // A drag counts when it ends outside the panel or a program took it, so only the first row,
    // with both false, counts nothing. An afterLoad of 1 closes the panel after a counted drag and
    // 0 leaves it open.
    const Case cases[] = {
        {"dropped back on the panel", false, false, 2, false, true},
        {"taken by a program under the panel", false, true, 0, true, true},
        {"let go elsewhere, the panel stays", true, false, 0, true, true},
        {"let go elsewhere, the panel closes", true, false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so what the previous one learned and played has to go
        // first.
        learning.reset();
        played.clear();
        prefs.afterLoad = c.afterLoad;
        showWith({{.path = "/m/a.mp3"}, {.path = "/m/b.mp3"}});
        // Only two rows are shown, so index 7 names no track and is left out: the batch played is
        // just row 1, /m/b.mp3.
        handOver->dragBegan({1, 7});
        EXPECT_TRUE(visibility->isDragging());
        const QRect frame = panel.shownFrame();
        handOver->dragEnded(c.outside ? frame.bottomRight() + QPoint(50, 50) : frame.center(), c.dropped);
        EXPECT_FALSE(visibility->isDragging());
        EXPECT_EQ(learning.learnedCount(), c.counted ? 1 : 0);
        EXPECT_EQ(played, c.counted ? std::vector<std::vector<std::string>>{{"/m/b.mp3"}}
                                    : std::vector<std::vector<std::string>>{});
        EXPECT_EQ(panel.isVisible(), c.visible);
        // A panel that stays open also gets a focus period that ends later than the current clock
        // time.
        if (c.visible) {
            EXPECT_GT(visibility->keepFocusUntil(), clock.now());
        }
        visibility->hide(false, true);
    }
}

TEST_F(DeckHandOverOnItsOwn, ALoadThatCannotStartSaysWhyOrCalibratesAndHandsNothingOver) {
    showWith({{.path = "/m/a.mp3"}});
    handOver->loadToDeck(0);
    ASSERT_EQ(flashed.size(), 1u);
    EXPECT_NE(flashed[0].find("to load to a deck"), std::string::npos) << "no DJ program: " << flashed[0];
    EXPECT_TRUE(panel.isVisible());

    // A deck program's window and a working mouse take the second load past the point where the
    // first one stopped with a message. It then lacks a deck point, so it asks for calibration and
    // the panel closes.
    windows.windows = {window(5, {"Traktor"}, {100, 100, 1000, 600})};
    mouse.present = true;
    handOver->loadToDeck(1);
    EXPECT_EQ(calibrations, 1) << "no deck point known";
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(learning.learnedCount(), 0);

    // Empty decks hold no callable functions, so the load has to end quietly. The counts still
    // carry the earlier steps, which is why 1 and 1 here mean that nothing was added.
    make({});
    showWith({{.path = "/m/a.mp3"}});
    handOver->loadToDeck(1);
    EXPECT_EQ(calibrations, 1) << "no decks given";
    EXPECT_EQ(flashed.size(), 1u);
}

TEST_F(DeckHandOverOnItsOwn, ARepairThatCannotBePlannedSaysSoOnThePanelAndGivesTheFocusBack) {
    showWith({{.path = home.dir().file("not-there.mp3")}});
    // The panel must hold the focus before the dialog opens, or the last check could not show that
    // it came back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    handOver->fixReversedTags(list->results()[0].track());
    QMessageBox* failure = handOver->repairDialog();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->parent(), &panel);
    EXPECT_EQ(failure->text(), "Couldn't fix this file");
    // A second request while the dialog is open must leave the same dialog in place, hence the
    // pointer comparison.
    handOver->fixReversedTags(list->results()[0].track());
    EXPECT_EQ(handOver->repairDialog(), failure) << "one dialog at a time";
    failure->accept();
    // Lets pending events run before the dialog is expected to be gone.
    settle();
    EXPECT_FALSE(handOver->repairDialog());
    EXPECT_TRUE(retagged.empty());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
}

}  // namespace
}  // namespace cratel::testing
