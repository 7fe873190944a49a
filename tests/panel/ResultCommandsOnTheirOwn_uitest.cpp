// The commands on the selected rows, built alone: what each asks of the desktop, the stores
// and the rest of the panel, and that nothing happens without a selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <memory>

#include "main/panel/ResultCommands.h"
#include "support/desktop/FakeWorkspace.h"
#include "tests/panel/PanelPartsTest.h"

namespace cratel::testing {
namespace {

// The fake workspace records the files given to the desktop and the log records what is asked of
// the panel, while the learning, pin and tempo stores are real ones.
class ResultCommandsOnTheirOwn : public PanelPartsTest {
protected:
    void SetUp() override {
        PanelPartsTest::SetUp();
        commands = std::make_unique<ResultCommands>(
            ResultCommands::Views{*list, *field}, ResultCommands::Marks{learning, pins, tempoFix}, workspace,
            ResultCommands::Reactions{
                .searchAgain = [this] { log.push_back("search"); },
                .flash = [this](const QString& message) { log.push_back("flash " + message.toStdString()); },
                .close = [this] { log.push_back("close"); },
            });
    }
    // The commands refer to the list, the stores and the workspace, so they go first, before the
    // base drains the main queue.
    void TearDown() override {
        commands.reset();
        PanelPartsTest::TearDown();
    }

    desktop::FakeWorkspace workspace;
    std::vector<std::string> log;
    std::unique_ptr<ResultCommands> commands;
};

TEST_F(ResultCommandsOnTheirOwn, WithNoRowSelectedNothingHappens) {
    showRows({{.path = "/m/a.mp3", .bpm = 1200}});
    // showRows has selected the first row, so the selection must be taken away again to test the
    // empty case.
    list->selectionModel()->clearSelection();
    // The commands share one signature, so they can stand in one list as member pointers. The row
    // has a tempo and is neither starred nor pinned, so doubleTime, star and pin would leave a
    // trace if they took an unselected row.
    for (auto command : {&ResultCommands::reveal, &ResultCommands::open, &ResultCommands::copyFiles,
                         &ResultCommands::copyPaths, &ResultCommands::doubleTime, &ResultCommands::star,
                         &ResultCommands::forget, &ResultCommands::pin, &ResultCommands::unpin})
        ((*commands).*command)();
    EXPECT_TRUE(workspace.revealed.empty());
    EXPECT_TRUE(workspace.opened.empty());
    // The message is only built when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_FALSE(learning.isStarred("/m/a.mp3"));
    EXPECT_FALSE(pins.contains("/m/a.mp3"));
    EXPECT_FALSE(tempoFix.isFixed("/m/a.mp3", 1200));
}

TEST_F(ResultCommandsOnTheirOwn, RevealAndOpenHandTheSelectedFilesToTheDesktopThenClose) {
    showRows({{.path = "/m/a.mp3"}, {.path = "/m/b.mp3"}, {.path = "/m/c.mp3"}});
    // Row 2 is selected before row 0, so a result in the order of selecting would be c, a. Row 1
    // stays out and must not turn up.
    list->selectOnly(2);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    commands->reveal();
    commands->open();
    // Both files go to the desktop in a single reveal call, as a list.
    ASSERT_EQ(workspace.revealed.size(), 1u);
    EXPECT_EQ(workspace.revealed[0], (std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"})) << "in row order";
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"}));
    EXPECT_EQ(log, (std::vector<std::string>{"close", "close"}));
}

TEST_F(ResultCommandsOnTheirOwn, StarsSearchAgainOnlyWhenSomethingChanged) {
    learning.star({"/m/a.mp3"});
    showRows({{.path = "/m/a.mp3"}, {.path = "/m/b.mp3"}});
    commands->star();
    EXPECT_TRUE(log.empty()) << "the one selected is starred already";
    // Adds row 1 to the selection, so one starred and one unstarred track are selected. One real
    // change is enough for one search.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    commands->star();
    EXPECT_TRUE(learning.isStarred("/m/b.mp3"));
    EXPECT_EQ(log, std::vector<std::string>{"search"});
    // Both stars go with one more search, which makes two entries in the log.
    commands->forget();
    EXPECT_FALSE(learning.isStarred("/m/a.mp3"));
    EXPECT_FALSE(learning.isStarred("/m/b.mp3"));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ResultCommandsOnTheirOwn, PinsAndUnpinsRefreshThePinListUnderAnEmptyField) {
    struct Case {
        const char* fieldText;
        std::vector<std::string> afterUnpin;
    };
    // A field with only spaces counts as empty and lists the pins, so an unpin has to refresh it.
    // Under "house" the pins are not the list, and no search follows.
    const Case cases[] = {{"", {"search"}}, {"  ", {"search"}}, {"house", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldText);
        field->setText(c.fieldText);
        showRows({{.path = "/m/a.mp3"}});
        log.clear();
        // Pinning only flashes a message, even under an empty field, so the log holds exactly one
        // entry in every case.
        commands->pin();
        EXPECT_TRUE(pins.contains("/m/a.mp3"));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("flash Pinned", 0), 0u) << log[0];
        log.clear();
        commands->unpin();
        EXPECT_FALSE(pins.contains("/m/a.mp3"));
        EXPECT_EQ(log, c.afterUnpin);
    }
}

TEST_F(ResultCommandsOnTheirOwn, PlayedTracksLeaveThePinListOnALaterTurn) {
    pins.pin({"/m/a.mp3"});
    // Only the played tracks that are pinned matter: b is not, so neither the pins nor the list
    // change.
    commands->played({"/m/b.mp3"});
    settle();
    EXPECT_TRUE(log.empty()) << "no pinned track among them";
    // The pin is removed within the call, but the new search waits for the main queue, so the rows
    // do not change under a drop or load that is still running.
    commands->played({"/m/a.mp3", "/m/b.mp3"});
    EXPECT_FALSE(pins.contains("/m/a.mp3"));
    EXPECT_TRUE(log.empty()) << "the drop or load finishes first";
    settle();
    EXPECT_EQ(log, std::vector<std::string>{"search"});
}

TEST_F(ResultCommandsOnTheirOwn, TempoCorrectionsApplyToTheLibrariesTempoBeforeTheFiles) {
    // The first track has 900 in the library and 1200 in its file, and the library wins. The
    // second has only the file's value, and the third has neither and gives 0.
    library["/m/a.mp3"] = LibraryNames::Tempo{.bpm = 900, .key = ""};
    showRows({{.path = "/m/a.mp3", .bpm = 1200}, {.path = "/m/b.mp3", .bpm = 1200}, {.path = "/m/c.mp3"}});
    EXPECT_EQ(commands->baseTempo(*list->results()[0].track()), 900);
    EXPECT_EQ(commands->baseTempo(*list->results()[1].track()), 1200);
    EXPECT_EQ(commands->baseTempo(*list->results()[2].track()), 0);
    list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(2, 0)),
                                   QItemSelectionModel::Select);
    commands->doubleTime();
    // A correction belongs to a path together with the tempo it was made for, so the first track
    // is asked about with 900 and not with 1200.
    EXPECT_TRUE(tempoFix.isFixed("/m/a.mp3", 900));
    EXPECT_TRUE(tempoFix.isFixed("/m/b.mp3", 1200));
    EXPECT_FALSE(tempoFix.isFixed("/m/c.mp3", 0)) << "no tempo to correct";
    commands->originalTime();
    EXPECT_FALSE(tempoFix.isFixed("/m/a.mp3", 900));
    EXPECT_FALSE(tempoFix.isFixed("/m/b.mp3", 1200));
}

TEST_F(ResultCommandsOnTheirOwn, CopiesPutTheFilesOrTheirPathsOnTheClipboardAndSaySo) {
    showRows({{.path = "/m/a b.mp3"}, {.path = "/m/c.mp3"}});
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    commands->copyFiles();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The pointer belongs to the clipboard and may become invalid with the next copy, so it is
    // used only before copyPaths.
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile(), "/m/a b.mp3");
    commands->copyPaths();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("/m/c.mp3"));
    // The log holds the two messages and no "close": copying leaves the panel open.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("flash Copied 2 files", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "flash Path copied");
}

}  // namespace
}  // namespace cratel::testing
