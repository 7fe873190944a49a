// The commands on results without an X server: the list's context menu, copying files and
// paths, the tempo, star and pin commands, and what a drag out or a deck load does to the
// panel, learning and the pin list. The desktop and the DJ program are fakes.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelMenus.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "support/ui/UiTest.h"
#include "tests/panel/PanelTest.h"

namespace cratel {
namespace {

using Kind = DeckLoader::Check::Kind;

// The tempo is in tenths of a BPM, so 1280 is shown as 128. A tempo of 0 stands for a track
// without one.
TrackPtr trackWithTempo(const std::string& path, uint16_t bpm) {
    return Track::make(path, Formats::formatForExt("mp3").value_or(0), 5'000'000, 0, std::nullopt, 0, bpm);
}

// Runs the commands through the whole panel: the menus are built as for a click, and searches run
// over tracks that each test chooses.
class ResultCommands : public testing::PanelTest {
protected:
    // The engine asks for the snapshot through a function that reads this member, so a search
    // after the swap sees the new tracks. Rows already shown stay until then.
    void useTracks(std::vector<TrackPtr> tracks) {
        snapshot = std::make_shared<IndexSnapshot>(std::move(tracks), snapshot->version() + 1);
    }
    // Opens the panel on `query` and selects `rows`.
    void showSelecting(const QString& query, const std::vector<int>& rows) {
        panel().show(query);
        settle();
        // Only the last entry is compared with the number of results, so the rows should be given
        // in rising order. A failed ASSERT ends this helper, not the test.
        ASSERT_GE(panel().results().size(), rows.empty() ? 0u : static_cast<size_t>(rows.back() + 1));
        auto* selection = panel().list().selectionModel();
        // Opening may have selected a row of its own, so the selection starts from nothing. An
        // empty list of rows thus means that nothing is selected.
        selection->clearSelection();
        for (int row : rows) selection->select(panel().list().model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Building the menu is not without effect: for a row outside the selection it first makes that
    // row the only one selected, just as a right click does.
    std::vector<std::string> menuItems(int row) {
        std::unique_ptr<QMenu> menu(panel().menus().makeListMenu(row));
        std::vector<std::string> items;
        for (QAction* a : menu->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return items;
    }
    void trigger(int row, const std::string& item) {
        std::unique_ptr<QMenu> menu(panel().menus().makeListMenu(row));
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == item) {
                // The menu owns the action, so it is kept alive until the action and the work it
                // queued have run.
                a->trigger();
                settle();
                return;
            }
        // Reached only when no label matched. Without it a renamed item would pass unnoticed as a
        // click that did nothing.
        ADD_FAILURE() << "no menu item " << item;
    }
    std::vector<std::string> resultPaths() {
        std::vector<std::string> paths;
        for (const auto& r : panel().results()) paths.emplace_back(r.track()->path());
        return paths;
    }
    // Reads the results shown at the moment. For a path that is not among them it gives the number
    // of results, which is one past the last row.
    int rowOf(const std::string& path) {
        const auto paths = resultPaths();
        return static_cast<int>(std::find(paths.begin(), paths.end(), path) - paths.begin());
    }
    SearchPanel& window() { return panel().panel(); }
};

// The menu for tracks without a tempo, a star or a pin: no tempo items, and nothing to remove. The
// labels are compared in full, with their symbols.
const std::vector<std::string> kPlainMenu{"Show in File Manager", "Open", "-", "Copy File", "Copy Path", "-",
                                          "Add Star ★", "Pin 📌", "-", "Always on Top"};

TEST_F(ResultCommands, TheMenuActsOnTheRowClickedOrOnTheSelectionItBelongsTo) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int clicked;
        std::vector<int> after;
    } cases[] = {
        {"an unselected row becomes the only one", {0, 1, 2}, 3, {3}},
        {"a selected row keeps the selection", {0, 1, 2}, 1, {0, 1, 2}},
        {"away from the rows keeps it too", {1, 2}, -1, {1, 2}},
    };
    useTracks({testing::audioTrack("/m/song a.mp3"), testing::audioTrack("/m/song b.mp3"), testing::audioTrack("/m/song c.mp3"),
               testing::audioTrack("/m/song d.mp3")});
    for (const auto& c : cases) {
        showSelecting("song", c.selected);
        // Building the menu is what changes the selection, so this has to come before the check of
        // the selected rows. A clicked row of -1 means a click away from the rows.
        EXPECT_EQ(menuItems(c.clicked), kPlainMenu) << c.what;
        EXPECT_EQ(panel().list().selectedRows(), c.after) << c.what;
    }
    panel().list().selectionModel()->clearSelection();
    EXPECT_EQ(menuItems(-1), std::vector<std::string>{"Always on Top"}) << "nothing selected";
}

TEST_F(ResultCommands, TheMenuOffersWhatTheSelectionCanStillBecome) {
    useTracks({trackWithTempo("/m/song one.mp3", 1280), trackWithTempo("/m/song two.mp3", 0)});
    showSelecting("song", {0, 1});
    home.learning().star({"/m/song one.mp3"});
    home.pins().pin({"/m/song one.mp3", "/m/song two.mp3"});
    // One of the two tracks is starred, so both star items appear. Both are pinned, so only Remove
    // Pin does. The tempo items need just one track with a tempo, and without a correction there
    // is nothing to set back.
    EXPECT_EQ(menuItems(0), (std::vector<std::string>{"Show in File Manager", "Open", "-", "Copy File", "Copy Path", "-",
                                                      "Double Time (×2)", "Half Time (÷2)", "-", "Add Star ★",
                                                      "Remove Star ☆", "Remove Pin", "-", "Always on Top"}));

    // The states are now swapped: a correction adds the way back, two stars leave only Remove
    // Star, and one pin of two brings both pin items.
    tempoFix.change("/m/song one.mp3", 1280, 1);
    home.learning().star({"/m/song two.mp3"});
    home.pins().unpin({"/m/song two.mp3"});
    EXPECT_EQ(menuItems(0), (std::vector<std::string>{"Show in File Manager", "Open", "-", "Copy File", "Copy Path", "-",
                                                      "Double Time (×2)", "Half Time (÷2)", "Back to Original BPM",
                                                      "-", "Remove Star ☆", "Pin 📌", "Remove Pin", "-",
                                                      "Always on Top"}));
    home.prefs().showBPM = false;
    // Items 0 to 5 are the two file commands, a separator, the two copies and another separator.
    // Item 6 is therefore the first tempo item, or the first star item when the tempo is hidden.
    EXPECT_EQ(menuItems(0)[6], "Remove Star ☆") << "no tempo items while the tempo is hidden";
    tempoFix.reset({"/m/song one.mp3"});
}

TEST_F(ResultCommands, TempoItemsMoveTheShownTempoOfTracksThatHaveOne) {
    // The three tracks have 128 BPM, none and 70 BPM, so one run covers a plain change, a track to
    // leave alone and the lower limit.
    useTracks({trackWithTempo("/m/song one.mp3", 1280), trackWithTempo("/m/song two.mp3", 0), trackWithTempo("/m/song three.mp3", 700)});
    showSelecting("song", {0, 1, 2});
    const auto shown = [&](int row) { return panel().list().resultsModel().row(row).tempo.toStdString(); };
    ASSERT_EQ(resultPaths(), (std::vector<std::string>{"/m/song one.mp3", "/m/song two.mp3", "/m/song three.mp3"}));
    trigger(0, "Double Time (×2)");
    // 128 doubled is 256, the empty tempo stays empty, and 70 doubled is 140.
    EXPECT_EQ(shown(0), "256");
    EXPECT_EQ(shown(1), "");
    EXPECT_EQ(shown(2), "140");
    EXPECT_EQ(panel().list().selectedRows(), (std::vector<int>{0, 1, 2})) << "the selection stays";
    trigger(0, "Half Time (÷2)");
    // The first track goes from 256 over 128 to 64. The third goes from 140 to 70, and the second
    // halving, to 35, is refused for it alone.
    trigger(0, "Half Time (÷2)");
    EXPECT_EQ(shown(0), "64");
    EXPECT_EQ(shown(2), "70") << "35 would be below 40: the old correction stays";
    trigger(0, "Back to Original BPM");
    EXPECT_EQ(shown(0), "128");
    EXPECT_EQ(shown(2), "70");
    EXPECT_FALSE(tempoFix.isFixed("/m/song one.mp3", 1280));
}

TEST_F(ResultCommands, StarsAndPinsChangeTheListAtOnce) {
    useTracks({testing::audioTrack("/m/song a.mp3"), testing::audioTrack("/m/song b.mp3")});
    showSelecting("song", {1});
    // The star starts a new search, which puts b before a, so the rows below are no longer in the
    // order of the names.
    trigger(1, "Add Star ★");
    EXPECT_TRUE(home.learning().isStarred("/m/song b.mp3"));
    EXPECT_EQ(resultPaths().front(), "/m/song b.mp3") << "a starred track moves up";

    // Row 0 is b and row 1 is a by now. They are pinned in row order, which is why the pin list
    // further down begins with b.
    showSelecting("song", {0, 1});
    trigger(0, "Pin 📌");
    EXPECT_TRUE(home.pins().contains("/m/song a.mp3"));
    EXPECT_EQ(footerText(), "Pinned: it waits under the search bar until you play it");
    EXPECT_TRUE(panel().list().resultsModel().row(0).content.pin) << "the mark shows at once";

    panel().show(QString());  // the empty field lists the pins, in pin order
    settle();
    ASSERT_EQ(resultPaths(), (std::vector<std::string>{"/m/song b.mp3", "/m/song a.mp3"}));
    // Under the empty field row 0 is b, the first pin. Removing it searches again, because this
    // list is the pins themselves.
    showSelecting("", {0});
    trigger(0, "Remove Pin");
    EXPECT_EQ(resultPaths(), std::vector<std::string>{"/m/song a.mp3"}) << "the pin list shrinks at once";

    showSelecting("song", {rowOf("/m/song b.mp3")});
    trigger(rowOf("/m/song b.mp3"), "Remove Star ☆");
    EXPECT_FALSE(home.learning().isStarred("/m/song b.mp3"));
}

TEST_F(ResultCommands, CopiedFilesArriveAsUrisFromThePathsBytes) {
    // The name has a space, parentheses, a percent sign and letters from two scripts. In the
    // address the parentheses stay, while the space becomes %20, the percent sign %25 and each
    // byte of the other letters its own escape.
    const std::string odd = "/m/song Track One (feat. Ø) 100% שיר.mp3";
    // The hex escape ends at the dot, since a dot is no hex digit. A letter from a to f in that
    // place would be read as part of it.
    const std::string latin1 = "/m/song caf\xe9.mp3";  // not UTF-8: its byte is kept
    useTracks({testing::audioTrack(odd), testing::audioTrack(latin1), testing::audioTrack("/m/song plain.mp3")});
    // rowOf reads the present results, and the arguments of showSelecting are worked out before it
    // searches, so the query has to be shown once beforehand.
    panel().show(QString("song"));
    settle();
    ASSERT_GT(rowOf(odd), rowOf(latin1)) << "the row order the check below expects";
    showSelecting("song", {rowOf(latin1), rowOf(odd)});
    trigger(rowOf(odd), "Copy File");
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    const QByteArray first = "file:///m/song%20caf%E9.mp3";
    const QByteArray second = "file:///m/song%20Track%20One%20(feat.%20%C3%98)%20100%25%20%D7%A9%D7%99%D7%A8.mp3";
    // In this format every address ends with a carriage return and a line feed, the last one too.
    // The one below differs: it opens with the word "copy", parts its lines with a plain line feed
    // and has none at the end.
    EXPECT_EQ(copied->data("text/uri-list"), first + "\r\n" + second + "\r\n");
    EXPECT_EQ(copied->data("x-special/gnome-copied-files"), "copy\n" + first + "\n" + second);
    // The plain text is the paths themselves, never the URLs half-decoded.
    EXPECT_EQ(copied->text().toStdString(), "$'/m/song caf\\xE9.mp3'\n" + odd);
    EXPECT_EQ(footerText(), "Copied 2 files — paste in the file manager or your DJ app");

    showSelecting("song", {rowOf("/m/song plain.mp3")});
    trigger(rowOf("/m/song plain.mp3"), "Copy File");
    EXPECT_EQ(footerText(), "Copied file — paste in the file manager or your DJ app");

    showSelecting("song", {rowOf("/m/song plain.mp3"), rowOf(odd)});
    trigger(rowOf(odd), "Copy Path");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "/m/song plain.mp3\n" + odd) << "in row order";
    EXPECT_EQ(footerText(), "Path copied");
}

TEST_F(ResultCommands, CopyPathQuotesANameThatWouldNotPasteAsItIs) {
    // Pasted as it is, the first name would break into two lines, and a shell would take the
    // second as a command. The other holds a byte that is not valid UTF-8 and would be lost as
    // text.
    const std::string twoLines = "/m/song one\nrm -rf x.mp3", latin1 = "/m/song caf\xe9.mp3";
    useTracks({testing::audioTrack(twoLines), testing::audioTrack(latin1)});
    panel().show(QString("song"));
    settle();
    showSelecting("song", {rowOf(twoLines), rowOf(latin1)});
    trigger(rowOf(twoLines), "Copy Path");
    const std::string expected[] = {"$'/m/song one\\nrm -rf x.mp3'", "$'/m/song caf\\xE9.mp3'"};
    // The test does not depend on how the search ranks these two names: it reads their order from
    // the rows and builds the expected text from that.
    const bool newlineFirst = rowOf(twoLines) < rowOf(latin1);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              newlineFirst ? expected[0] + "\n" + expected[1] : expected[1] + "\n" + expected[0]);
}

TEST_F(ResultCommands, CtrlCCopiesSelectedTextBeforeRows) {
    useTracks({testing::audioTrack("/m/song a.mp3"), testing::audioTrack("/m/song b.mp3")});
    showSelecting("song", {0, 1});
    // The key press goes straight to the field, as it would with the keyboard there, so the field
    // has to choose between its own text and the rows.
    const auto ctrlC = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(&panel().field(), &press);
        settle();
    };
    // Starts with an empty clipboard, so what an earlier copy left behind cannot pass for the
    // result.
    QApplication::clipboard()->clear();
    panel().field().setFocus();
    // Two characters from position 0 of "song" are "so". The rows stay selected all the while, so
    // the text wins by rule and not for lack of rows.
    panel().field().setSelection(0, 2);
    ctrlC();
    EXPECT_EQ(QApplication::clipboard()->text(), "so");
    panel().field().deselect();
    ctrlC();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls().size(), 2);
    EXPECT_EQ(footerText(), "Copied 2 files — paste in the file manager or your DJ app");
}

TEST_F(ResultCommands, RevealAndOpenHandTheSelectionToTheDesktop) {
    useTracks({testing::audioTrack("/m/song a.mp3"), testing::audioTrack("/m/song b.mp3")});
    showSelecting("song", {0, 1});
    trigger(0, "Open");
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{"/m/song a.mp3", "/m/song b.mp3"}));
    EXPECT_FALSE(window().isVisible());
    // Opening the files closed the panel, so it is shown again before the Return key can act on a
    // row.
    showSelecting("song", {1});
    QTest::keyClick(&panel().field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(workspace.revealed, std::vector<std::vector<std::string>>{{"/m/song b.mp3"}});
    trigger(-1, "Always on Top");  // the panel opens, and now stays open
    panel().list().selectionModel()->clearSelection();
    // Only the revealed files are cleared. The two opened ones stay, so the check below expects
    // the same 2 and not 0.
    workspace.revealed.clear();
    panel().commands().reveal();
    panel().commands().open();
    EXPECT_TRUE(workspace.revealed.empty());
    EXPECT_EQ(workspace.opened.size(), 2u) << "nothing selected: nothing opened";
    EXPECT_TRUE(window().isVisible());
    home.prefs().alwaysOnTop = false;
}

TEST_F(ResultCommands, MenuScreenshots) {
    useTracks({trackWithTempo("/m/song one.mp3", 1280), trackWithTempo("/m/song two.mp3", 1740)});
    // One star of two and one corrected tempo bring out the optional items, so the pictures show a
    // fuller menu.
    home.learning().star({"/m/song one.mp3"});
    tempoFix.change("/m/song one.mp3", 1280, 1);
    home.prefs().alwaysOnTop = true;
    for (const bool hebrew : {false, true})
        for (const char* look : {"light", "dark"}) {
            home.prefs().language = hebrew ? "he" : "en";
            home.prefs().appearance = look;
            // The changes of language and look are handled on the main queue, so they must run
            // before the menu is built.
            settle();
            showSelecting("song", {0, 1});
            std::unique_ptr<QMenu> menu(panel().menus().makeListMenu(0));
            EXPECT_EQ(menu->layoutDirection(), hebrew ? Qt::RightToLeft : Qt::LeftToRight);
            // popup returns at once, while exec would wait for a choice and hold up the test.
            menu->popup(window().geometry().topLeft());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
            // The name holds both the language and the look, so the four pictures do not overwrite
            // each other.
            const QString name = QString("results-menu-%1-%2").arg(hebrew ? "he" : "en", look);
            EXPECT_TRUE(QFile::exists(testing::saveScreenshot(*menu, name)));
        }
    tempoFix.reset({"/m/song one.mp3"});
    home.prefs().alwaysOnTop = false;
}

// A drag ends over the panel or elsewhere, taken by a program or not.
TEST_F(ResultCommands, ADragCountsUnlessItWasDroppedBackOnThePanel) {
    struct Case {
        const char* what;
        bool outside, dropped;
        int afterLoad;
        bool learning;
        bool counted, visible;
        const char* text;
    } cases[] = {
        {"dropped back on the panel", false, false, 2, true, false, true, "song"},
        {"taken by a program under the panel", false, true, 0, true, true, true, "song"},
        {"let go over the desktop", true, false, 0, true, true, true, "song"},
        {"close and clear", true, true, 2, true, true, false, ""},
        {"close and keep", true, true, 1, true, true, false, "song"},
        {"learning off", true, true, 0, false, true, true, "song"},
    };
    // Only a drop on the panel that no program took does not count. What counts takes the track
    // off the pin list and then follows afterLoad: 0 stays open, 1 closes with the text kept, 2
    // closes and clears it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a path of its own, so a pin or a learned track from the case before cannot
        // answer for this one.
        const std::string path = std::string("/m/song ") + c.what + ".mp3";
        useTracks({testing::audioTrack(path)});
        home.learning().reset();
        home.pins().pin({path});
        home.prefs().afterLoad = c.afterLoad;
        home.prefs().learningEnabled = c.learning;
        // With a threshold of 1 a single use is enough for a track to be learned, so the count
        // shows directly whether the drag was recorded.
        home.prefs().learnThreshold = 1;
        showSelecting("song", {0});
        panel().handOver().dragBegan({0, 7});
        EXPECT_TRUE(panel().visibility().isDragging());
        // The frame is read before the drag ends, while the panel is certain to be open. The
        // outside point lies 50 pixels beyond its lower right corner, the inside one at its
        // centre.
        const QRect frame = window().shownFrame();
        panel().handOver().dragEnded(c.outside ? frame.bottomRight() + QPoint(50, 50) : frame.center(), c.dropped);
        settle();
        EXPECT_FALSE(panel().visibility().isDragging());
        EXPECT_EQ(home.learning().learnedCount(), c.counted && c.learning ? 1 : 0);
        // The pin goes even with learning off, since a played track is done waiting whether or not
        // it is learned.
        EXPECT_EQ(home.pins().contains(path), !c.counted);
        EXPECT_EQ(window().isVisible(), c.visible);
        EXPECT_EQ(panel().field().text().toStdString(), c.text);
        if (c.visible) {
            EXPECT_GT(panel().visibility().keepFocusUntil(), clock.now()) << "the focus is kept for a moment";
        }
        // Forced and followed by a clear, so the next case starts from a closed, empty panel
        // whichever way this one ended.
        panel().visibility().hide(false, true);
        panel().field().clear();
    }
}

// Adds a window to load into and keeps everything else of the panel. The drag itself moves on only
// when a test tells the fake source to begin, accept or end it.
class DeckLoads : public ResultCommands {
protected:
    void SetUp() override {
        ResultCommands::SetUp();
        useTracks({testing::audioTrack("/m/song a.mp3"), testing::audioTrack("/m/song b.mp3")});
        // While the drag source is shown it is the window found at any point, and otherwise the
        // Traktor window with number 5 is.
        windows.at = [this](x11::Point) -> std::optional<uint64_t> { return dragSource.shown ? dragSource.id : 5; };
        traktorReady();
    }
    // A Traktor window with both deck points known, and synthetic input at hand.
    void traktorReady() {
        windows.windows = {testing::window(5, {"Traktor"}, {100, 100, 1000, 600})};
        // The points are fractions of the window, left deck first. The window starts at 100, 100
        // and is 1000 by 600, so the right deck lies at 100 + 0.75 × 1000 = 850 and 100 + 0.5 ×
        // 600 = 400, and the left one at 350, 400.
        deckStore.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.5, 0.75, 0.5}}});
        mouse.present = true;
        // A place away from both decks, so a test can tell that the pointer was brought back.
        mouse.position = {20, 30};
    }
};

TEST_F(DeckLoads, AStayingPanelLeavesTheScreenForTheDropAndComesBackFocused) {
    home.pins().pin({"/m/song b.mp3"});
    home.prefs().learnThreshold = 1;
    showSelecting("song", {1});
    QKeyEvent shiftRight(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(&panel().field(), &shiftRight);
    // Checked without settling: the panel has to be gone before the key press returns, or it could
    // cover the deck.
    EXPECT_FALSE(window().isVisible()) << "off the screen while the drag runs";
    EXPECT_TRUE(panel().visibility().isDeckLoading());
    EXPECT_EQ(dragSource.path, "/m/song b.mp3");
    EXPECT_EQ(dragSource.at, (x11::Point{850, 400})) << "the right deck";
    // The use is recorded and the pin removed when the load starts, not when the drop succeeds, so
    // both can be checked this early.
    EXPECT_EQ(home.learning().learnedCount(), 1);
    EXPECT_FALSE(home.pins().contains("/m/song b.mp3"));

    panel().show();  // a shortcut pressed meanwhile
    settle();
    // A load that was accepted would take the panel off the screen again, so a panel still visible
    // shows that the key did nothing.
    QApplication::sendEvent(&panel().field(), &shiftRight);
    EXPECT_TRUE(window().isVisible()) << "a second load while one runs is ignored";

    // Takes back the opening made by the shortcut, so that the check at the end shows the load
    // itself bringing the panel back.
    window().hide();
    // From here the test plays the other side of the drag, step by step, and moves the clock
    // between the steps so that the loader's delayed work falls due.
    wait(0.06);
    dragSource.beginDrag();
    dragSource.accept();
    wait(0.2);
    dragSource.endDrag();
    wait(0.05);
    EXPECT_FALSE(loader.busy());
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(panel().visibility().isDeckLoading());
    EXPECT_EQ(panel().field().text(), "song") << "text and results stay";
    // wait moves the clock first and runs the work after it, so the panel returned at exactly the
    // present time and the comparison needs no margin.
    EXPECT_EQ(panel().visibility().keepFocusUntil(), clock.now() + dispatch::seconds(1.5));
    EXPECT_EQ(mouse.position, (x11::Point{20, 30})) << "the pointer is back";
}

TEST_F(DeckLoads, AClosingPanelCloses) {
    for (const int afterLoad : {1, 2}) {
        home.prefs().afterLoad = afterLoad;
        showSelecting("song", {});
        // Deck 0 is the left one and deck 1 the right. The rows were left unselected on purpose,
        // so the load has to fall back on the first result.
        panel().handOver().loadToDeck(0);
        EXPECT_FALSE(window().isVisible());
        EXPECT_FALSE(panel().visibility().isDeckLoading());
        EXPECT_EQ(dragSource.path, "/m/song a.mp3") << "nothing selected: the first result";
        EXPECT_EQ(dragSource.at, (x11::Point{350, 400})) << "the left deck";
        EXPECT_EQ(panel().field().text(), afterLoad == 1 ? "song" : "");
        // No drag is begun here, so the loader has to end by itself within 1.3 seconds. The next
        // round needs it free, because a load is ignored while another runs.
        wait(1.3);
        EXPECT_FALSE(loader.busy());
        EXPECT_FALSE(window().isVisible());
    }
}

// A load given up (another program holds the pointer) says so on the panel, whether the panel
// stays or closes after a load.
TEST_F(DeckLoads, ALoadGivenUpSaysWhyOnThePanel) {
    for (const int afterLoad : {0, 1}) {
        SCOPED_TRACE(afterLoad);
        home.prefs().afterLoad = afterLoad;
        // Stands for another program holding the pointer. It stays set for all the loads in this
        // test.
        dragSource.heldElsewhere = true;
        showSelecting("song", {0});
        panel().handOver().loadToDeck(1);
        EXPECT_FALSE(window().isVisible());
        wait(0.1);
        EXPECT_FALSE(loader.busy());
        // With afterLoad 1 the panel had closed for good, yet it opens again, since the message
        // would otherwise be seen by nobody.
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(footerText(), "Another program holds the mouse, so nothing was loaded");
        if (afterLoad == 0) testing::saveScreenshot(window(), "panel-load-given-up-en");
        EXPECT_EQ(panel().field().text(), "song");
        // Long enough for the message to leave the footer, so the next round cannot pass on the
        // text of this one.
        wait(5);
    }
    home.prefs().language = "he";
    settle();
    // The panel is still open from the last round with its text, so no new search is needed before
    // this load.
    panel().handOver().loadToDeck(1);
    wait(0.1);
    EXPECT_EQ(footerText(), "תוכנה אחרת תופסת את העכבר, ולכן לא נטען דבר");
    testing::saveScreenshot(window(), "panel-load-given-up-he");
}

TEST_F(DeckLoads, AFailedCheckSaysWhyOrStartsTheCalibration) {
    enum class Missing { program, xTest, xServer, points };
    struct Case {
        Missing missing;
        bool visible;
        int calibrations;
        const char* footer;
    } cases[] = {
        {Missing::program, true, 0, "Open Mixxx, Serato, Traktor or rekordbox to load to a deck"},
        {Missing::xTest, true, 0, "Loading to a deck needs XTest, which this X server lacks: drag the track instead"},
        {Missing::xServer, true, 0, "Loading to a deck needs an X server: drag the track instead"},
        {Missing::points, false, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.missing));
        // Brings back the window, the deck points and the mouse that the case before took away, so
        // each case lacks one thing only.
        traktorReady();
        switch (c.missing) {
            case Missing::program: windows.windows.clear(); break;
            case Missing::xTest: mouse.present = false, mouse.lacks = x11::Missing::xTest; break;
            case Missing::xServer: mouse.present = false, mouse.lacks = x11::Missing::xServer; break;
            // Without known deck points the loader cannot aim, so the panel closes and the
            // calibration starts instead of a message.
            case Missing::points: loader.forgetPositions(); break;
        }
        home.prefs().alwaysOnTop = true;  // the calibration closes the panel all the same
        home.pins().pin({"/m/song a.mp3"});
        showSelecting("song", {0});
        panel().handOver().loadToDeck(1);
        settle();
        EXPECT_EQ(window().isVisible(), c.visible);
        EXPECT_EQ(calibrations, c.calibrations);
        // The calibration case closes the panel and has no message to compare, so its footer is
        // left unread.
        if (c.footer) {
            EXPECT_EQ(footerText(), c.footer);
        }
        // The check fails before a drag source appears, so the pin and the learning count must be
        // untouched as well.
        EXPECT_FALSE(dragSource.shown);
        EXPECT_TRUE(home.pins().contains("/m/song a.mp3")) << "nothing is recorded";
        EXPECT_EQ(home.learning().learnedCount(), 0);
        home.prefs().alwaysOnTop = false;
        // Closes the panel by force and sets the counter back to 0, so the number expected in the
        // next case counts that case alone.
        panel().visibility().hide(false, true);
        calibrations = 0;
    }
}

}  // namespace
}  // namespace cratel
