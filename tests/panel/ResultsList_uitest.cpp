// The result list on its own: rows at the settings' height, the pointer and the keys, the
// hooks the panel connects, and where each part of a row stands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "main/panel/ResultsModel.h"
#include "main/panel/TrackCellDelegate.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/ui/UiTest.h"
#include "tests/panel/RowsTest.h"

namespace cratel {
namespace {

using testing::Made;
using testing::made;
using testing::waitFor;
using Part = TrackCellDelegate::Part;

// Row i holds "/m/Track i.mp3", counted from 0, so a test can tell a row by its path: row 2 is
// "/m/Track 2.mp3".
std::vector<Made> numbered(int count) {
    std::vector<Made> rows;
    for (int i = 0; i < count; ++i) rows.push_back({.path = "/m/Track " + std::to_string(i) + ".mp3"});
    return rows;
}

class ResultsList : public testing::RowsTest {
protected:
    // Each hook appends a short string to the one log, so a test can check both which hooks ran
    // and in what order. A test that needs a hook missing sets it to nullptr afterwards.
    void SetUp() override {
        RowsTest::SetUp();
        host = std::make_unique<testing::RowsHost>(sources());
        Theme::apply(*host, Appearance::light);
        table = host->table;
        table->onMousePress = [this] { log.push_back("mouse down"); };
        table->onDoubleClickRow = [this](int row) { log.push_back("double click " + std::to_string(row)); };
        table->onLoadToDeck = [this](ResultsListView::Deck d) {
            log.push_back(d == ResultsListView::Deck::left ? "deck left" : "deck right");
        };
        table->onReveal = [this] { log.push_back("reveal"); };
        table->onOpen = [this] { log.push_back("open"); };
        // This hook is handed the track itself, not a row number, so the log records its path.
        table->onFix = [this](const TrackPtr& t) { log.push_back("fix " + std::string(t->path())); };
    }
    // The window has to be active before a test goes on, because a widget reports keyboard focus
    // only inside the active window. The log is cleared last, so that whatever showing the window
    // recorded does not count in the test.
    void show(const std::vector<Made>& rows, std::vector<std::string> tokens = {}) {
        host->showResults(made(rows), std::move(tokens));
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        log.clear();
    }
    QPoint centreOf(int row) const { return table->visualRect(table->model()->index(row, 0)).center(); }
    // The cell passed in is the row's rectangle in the viewport, so the parts come back in
    // viewport coordinates and can be clicked directly. For row 1 every y includes the 46 pixels
    // of row 0. The direction is an argument, so a mirrored layout can be computed without
    // changing the widget.
    TrackCellDelegate::Layout partsOf(int row, Qt::LayoutDirection direction = Qt::LeftToRight) const {
        return table->cellDelegate().layout(row, table->visualRect(table->model()->index(row, 0)), direction);
    }
    void hover(QPoint at) { QTest::mouseMove(table->viewport(), at); }

    std::unique_ptr<testing::RowsHost> host;
    // A copy of the host's pointer, set anew in SetUp and good only while the host lives.
    ResultsListView* table = nullptr;
    std::vector<std::string> log;
};

TEST_F(ResultsList, RowsTakeTheSettingsHeightAndKeepTheirSelectionOnReload) {
    show(numbered(4));
    EXPECT_EQ(table->model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QRect r = table->visualRect(table->model()->index(row, 0));
        // Rows are stacked without gaps and span the viewport: row 3 starts at y = 3 * 46 = 138.
        EXPECT_EQ(r, QRect(0, row * 46, table->viewport()->width(), 46)) << row;
    }
    // Showing the list leaves row 0 selected, so it is cleared before rows 1 and 3 are picked.
    table->selectionModel()->clearSelection();
    table->selectionModel()->select(table->model()->index(1, 0), QItemSelectionModel::Select);
    table->selectionModel()->select(table->model()->index(3, 0), QItemSelectionModel::Select);

    // Hiding the paths lowers a row from 46 to 34 pixels, which puts row 2 at y = 2 * 34 = 68. The
    // pin is set on a row between the two selected ones, and the reload has to take up both
    // changes while keeping the selection.
    prefs.showPaths = false;
    pins.pin({"/m/Track 2.mp3"});
    table->reload();
    EXPECT_EQ(table->visualRect(table->model()->index(2, 0)), QRect(0, 68, table->viewport()->width(), 34));
    EXPECT_EQ(table->selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(table->resultsModel().row(2).content.pin);
}

TEST_F(ResultsList, PointerSelectsTheRowUnderItUnlessSeveralAreSelected) {
    show(numbered(20));
    hover(centreOf(2));
    EXPECT_EQ(table->selectedRows(), std::vector<int>{2});
    // Selecting the last row in view must not scroll the list under the pointer.
    const QPoint lastVisible(20, table->viewport()->height() - 3);
    // Row 8 covers y 368 to 413, so this guards the premise that a point three pixels above the
    // bottom edge lies in the ninth row.
    ASSERT_EQ(table->indexAt(lastVisible).row(), 8);
    hover(lastVisible);
    EXPECT_EQ(table->selectedRows(), std::vector<int>{8});
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);

    // Select without clearing adds row 4 to row 8. With two rows selected, the hover over row 6
    // must leave both as they are.
    table->selectionModel()->select(table->model()->index(4, 0), QItemSelectionModel::Select);
    hover(centreOf(6));
    EXPECT_EQ(table->selectedRows(), (std::vector<int>{4, 8}));
}

TEST_F(ResultsList, PointerBelowTheLastRowSelectsNothing) {
    show(numbered(3));
    hover(centreOf(1));
    // Three rows end at y = 138, so y = 143 is empty space. Row 1 stays selected: leaving the rows
    // does not clear the selection.
    hover(QPoint(20, 3 * 46 + 5));
    EXPECT_EQ(table->selectedRows(), std::vector<int>{1});
}

TEST_F(ResultsList, KeysGoToTheDeckTheFieldOrTheRevealInTheirOrder) {
    show(numbered(3));
    // What one key press must do: calls is the whole expected log, fieldAfter the field's text
    // afterwards, and fieldFocused whether the key moved the focus from the list to the field.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::vector<std::string> calls;
        QString fieldBefore, fieldAfter;
        bool fieldFocused;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Shift with an arrow loads a deck even with the keypad flag set, but Ctrl added to it stops
    // that, and Alt added to it sends the key to the field. Escape, Ctrl+A and Super+A carry text
    // and still must not be typed, so having text is not enough for a key to reach the field.
    const std::vector<Case> cases = {
        {"shift left", Qt::Key_Left, shift | Qt::KeypadModifier, "", {"deck left"}, "", "", false},
        {"shift right", Qt::Key_Right, shift, "", {"deck right"}, "", "", false},
        {"shift ctrl left", Qt::Key_Left, shift | ctrl, "", {}, "", "", false},
        {"shift alt left", Qt::Key_Left, shift | Qt::AltModifier, "", {}, "ab", "ab", true},
        {"letter", Qt::Key_A, none, "a", {}, "", "a", true},
        {"capital", Qt::Key_A, shift, "A", {}, "x", "xA", true},
        {"hebrew", Qt::Key_unknown, none, "ש", {}, "", "ש", true},
        {"backspace", Qt::Key_Backspace, none, "\b", {}, "ab", "a", true},
        {"left", Qt::Key_Left, none, "", {}, "ab", "ab", true},
        {"up", Qt::Key_Up, none, "", {}, "", "", false},
        {"down", Qt::Key_Down, none, "", {}, "", "", false},
        {"escape", Qt::Key_Escape, none, "\x1b", {}, "", "", false},
        {"ctrl letter", Qt::Key_A, ctrl, "\x01", {}, "", "", false},
        {"super letter", Qt::Key_A, Qt::MetaModifier, "a", {}, "", "", false},
        {"return", Qt::Key_Return, none, "\r", {"reveal"}, "", "", false},
        {"enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {"reveal"}, "", "", false},
        {"ctrl return", Qt::Key_Return, ctrl, "\r", {"open"}, "", "", false},
    };
    for (const Case& c : cases) {
        host->field->setText(c.fieldBefore);
        // The case before may have left the focus in the field, so the list takes it back and the
        // loop waits until it has it.
        table->setFocus();
        ASSERT_TRUE(waitFor([&] { return table->hasFocus(); })) << c.name;
        log.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        // sendEvent delivers the press before it returns, so the results can be checked at once.
        QApplication::sendEvent(table, &press);
        EXPECT_EQ(log, c.calls) << c.name;
        EXPECT_EQ(host->field->text(), c.fieldAfter) << c.name;
        EXPECT_EQ(host->field->hasFocus(), c.fieldFocused) << c.name;
    }
}

TEST_F(ResultsList, KeysWhoseHookIsMissingFallThroughToTheNextRule) {
    // The first letters differ, so that typing "c" can match row 2 alone.
    show({{.path = "/m/Alpha.mp3"}, {.path = "/m/Bravo.mp3"}, {.path = "/m/Charlie.mp3"}});
    table->onLoadToDeck = nullptr;
    table->onReveal = nullptr;
    table->setFocus();
    QKeyEvent deck(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::sendEvent(table, &deck);
    EXPECT_TRUE(host->field->hasFocus());  // typed into the field instead

    // With no field set, a letter has nowhere to be forwarded and reaches the list itself. The
    // focus is taken back below because the previous key moved it to the field.
    table->setSearchField(nullptr);
    table->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QApplication::sendEvent(table, &letter);
    EXPECT_EQ(table->selectedRows(), std::vector<int>{2});  // the list's own search by first letters
    EXPECT_EQ(host->field->text(), "");

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(table, &enter);
    // Return is accepted even without its hook, so it does not travel on to the parent widget. The
    // empty log also shows that it did not fall through to onOpen, which is still connected.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(log.empty());
}

TEST_F(ResultsList, ClicksReportTheMouseDownAndDoubleClicksTheirRow) {
    show(numbered(3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(log, std::vector<std::string>{"mouse down"});
    EXPECT_EQ(table->selectedRows(), std::vector<int>{2});
    log.clear();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centreOf(1));
    // A double click begins with an ordinary press, which may log "mouse down" as well, so the
    // matching entries are counted instead of comparing the whole log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "double click 1"), 1);
    log.clear();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * 46 + 5));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("double"); }), 0);
}

TEST_F(ResultsList, RepairMarkActsOnTheFirstClickAndOnlyWhereItShows) {
    show({{.path = "/m/plain.mp3"}, {.path = "/m/backwards.mp3", .tags = "םולש ךלמ"}});
    const QPoint mark = partsOf(1).fix.center();
    // Makes sure the point really hits the mark, so that a failure further down concerns the click
    // and not the geometry.
    ASSERT_EQ(table->cellDelegate().partAt(1, table->visualRect(table->model()->index(1, 0)), Qt::LeftToRight, mark), Part::fix);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, mark);
    // The mouse down is reported before the repair, and a single click is enough although row 1
    // was not selected.
    EXPECT_EQ(log, (std::vector<std::string>{"mouse down", "fix /m/backwards.mp3"}));
    EXPECT_EQ(table->selectedRows(), std::vector<int>{0});  // the click on the mark selects nothing

    log.clear();
    // The layout gives a place for the mark in row 0 too, although its tags need no repair. A
    // click there must count as an ordinary one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, partsOf(0).fix.center());
    EXPECT_EQ(log, std::vector<std::string>{"mouse down"});
}

TEST_F(ResultsList, MovingTheSelectionStartsAtTheTopAndStopsAtTheEnds) {
    show(numbered(5));
    struct Case {
        std::vector<int> before;
        int step;
        int after;
    };
    // Without a selection either direction lands on row 0. From row 3 a step of 9 would reach 12
    // and stops at 4, the last of five rows. With rows 1 and 2 selected, a step of 1 gives 3, so
    // it counts from row 2 and leaves a single row selected.
    for (const Case& c : {Case{{}, 1, 0}, Case{{}, -9, 0}, Case{{3}, 9, 4}, Case{{0}, -1, 0}, Case{{1}, 2, 3},
                          Case{{1, 2}, 1, 3}}) {
        // clear() also drops the current index, which clearSelection() would keep, so no case
        // starts from the one before.
        table->selectionModel()->clear();
        // Each row is added to the selection and made current, so the last one listed ends up as
        // the current row.
        for (int row : c.before)
            table->selectionModel()->setCurrentIndex(table->model()->index(row, 0), QItemSelectionModel::Select);
        table->moveSelection(c.step);
        EXPECT_EQ(table->selectedRows(), std::vector<int>{c.after}) << c.step << " from " << c.before.size();
    }
}

TEST_F(ResultsList, LongListsScrollUnderAnOverlayThatLeavesRowsTheirWidth) {
    show(numbered(20));
    // Work posted to the main queue now waits for the test to move the clock, so the scroller's
    // hiding can be checked without real waiting.
    dispatch::ManualClock clock;
    dispatch::ManualQueue later("main", clock);
    dispatch::Queue& qt = dispatch::mainQueue();
    dispatch::setMainQueue(&later);
    // A shared_ptr runs its deleter even for a null pointer, so the old queue comes back on every
    // way out, including a failed ASSERT. Being declared after the manual queue, it is destroyed
    // first, and the main queue is not left pointing at a dead object.
    const std::shared_ptr<void> restore(nullptr, [&](void*) { dispatch::setMainQueue(&qt); });
    auto* scroller = table->findChild<QScrollBar*>("scroller");
    ASSERT_NE(scroller, nullptr);
    // The row has the full theme width although the list is long enough to scroll, so the scroller
    // takes no room from it.
    EXPECT_EQ(table->visualRect(table->model()->index(0, 0)).width(), Theme::width);
    EXPECT_FALSE(scroller->isVisible());
    table->selectOnly(15);
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(scroller->isVisible());
    EXPECT_EQ(scroller->value(), table->verticalScrollBar()->value());
    // QRect::right() is left + width - 1, so this means flush with the table's right edge.
    EXPECT_EQ(scroller->geometry().right(), table->width() - 1);
    // Still visible after 0.9 seconds and gone after 0.9 + 0.2 = 1.1, so the hiding must fall
    // between the two.
    clock.advance(dispatch::seconds(0.9));
    later.runUntilIdle();
    EXPECT_TRUE(scroller->isVisible());
    clock.advance(dispatch::seconds(0.2));
    later.runUntilIdle();
    EXPECT_FALSE(scroller->isVisible());

    scroller->setValue(0);  // dragging the scroller scrolls the list
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
}

// A list longer than the panel shows nine whole rows at the top, at the end and between.
TEST_F(ResultsList, ALongListShowsNineWholeRowsAndNoStripOfATenth) {
    show(numbered(14));
    // The order matters: with row 13 selected, rows 5 to 13 are in view, so selecting row 4 has to
    // scroll back up by one row.
    for (int selected : {0, 13, 4}) {
        table->selectOnly(selected);
        std::vector<int> shown;
        for (int row = 0; row < 14; ++row) {
            const QRect r = table->visualRect(table->model()->index(row, 0));
            // Rows scrolled out of view have rectangles outside the viewport and are skipped. One
            // that merely touches it is kept, so that a cut row fails the check below.
            if (!r.intersects(table->viewport()->rect())) continue;
            shown.push_back(row);
            EXPECT_TRUE(table->viewport()->rect().contains(r)) << "row " << row << " is cut with row " << selected
                                                               << " selected";
        }
        EXPECT_EQ(shown.size(), 9u) << "with row " << selected << " selected";
    }
}

TEST_F(ResultsList, SelectedTracksComeInRowOrder) {
    show(numbered(5));
    table->selectionModel()->clearSelection();
    // Picked as 3, 0, 2 so that the order of selecting differs from the order of the rows.
    for (int row : {3, 0, 2}) table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select);
    std::vector<std::string> paths;
    for (const TrackPtr& t : table->selectedTracks()) paths.emplace_back(t->path());
    EXPECT_EQ(paths, (std::vector<std::string>{"/m/Track 0.mp3", "/m/Track 2.mp3", "/m/Track 3.mp3"}));
}

TEST_F(ResultsList, RowsLeaveAsFileUrlsInRowOrderWithTheirBytesKept) {
    // The byte E9 alone is not valid UTF-8, so a path decoded to text on its way into the URL
    // would lose it. It has to come out as %E9.
    show({{.path = "/m/a.mp3"}, {.path = "/m/b.mp3"}, {.path = "/m/My Track \xE9.mp3"}});
    const auto* model = table->model();
    // The indexes go in as row 2, then row 0, and the URLs must come out the other way round.
    // mimeData() hands its object to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(2, 0), model->index(0, 0)}));
    ASSERT_EQ(mime->urls().size(), 2);
    EXPECT_EQ(mime->urls()[0].toLocalFile(), "/m/a.mp3");
    EXPECT_EQ(mime->urls()[1].toEncoded(), "file:///m/My%20Track%20%E9.mp3");
    EXPECT_EQ(table->resultsModel().supportedDragActions(), Qt::CopyAction);
}

TEST_F(ResultsList, PartsStandAtFixedDistancesFromTheEdgesAndMirror) {
    prefs.showQuality = true;
    // Row 0 has a value for the quality, tempo and key, while row 1 has none, so the two show the
    // badge with and without a quality beneath it.
    show({{.path = "/m/a.mp3", .quality = 320, .bpm = 1280, .key = "8A", .learned = true},
          {.path = "/m/b.mp3"}});
    const int width = table->viewport()->width();
    const TrackCellDelegate::Layout raised = partsOf(0), level = partsOf(1);
    EXPECT_EQ(raised.icon.left(), 18);
    EXPECT_EQ(raised.badge.left() + 42, width - 18);
    // Row 1 starts at y = 46. QRect::center() rounds down for an even height, so the middle of a
    // 46 pixel row is 22, not 23. The raised badge in row 0 then has its centre at 22 - 6 = 16.
    EXPECT_EQ(level.badge.center().y() - 46, 23 - 1);              // centred in its row
    EXPECT_EQ(raised.badge.center().y(), level.badge.center().y() - 46 - 6);  // rises for the quality
    EXPECT_EQ(raised.quality.top(), raised.badge.bottom() + 1);
    // right() and bottom() name the last pixel inside a rectangle, so the 1 added here gives the
    // true edge and the gap is exactly 10 pixels.
    EXPECT_EQ(raised.tempo.right() + 1, raised.badge.left() - 10);
    EXPECT_EQ(raised.tempo.width(), 44);
    EXPECT_LT(raised.title.right(), raised.fix.left());

    // Mirroring swaps the edges and keeps the distances: the icon ends 18 pixels from the right
    // and the badge starts 18 from the left.
    const TrackCellDelegate::Layout mirrored = partsOf(0, Qt::RightToLeft);
    EXPECT_EQ(mirrored.icon.right() + 1, width - 18);
    EXPECT_EQ(mirrored.badge.left(), 18);
    EXPECT_GT(mirrored.title.left(), mirrored.fix.right());

    // With both the BPM and the key switched off, the tempo column shrinks to nothing and stops
    // taking up 44 pixels.
    prefs.showBPM = false;
    prefs.showKey = false;
    table->reload();
    EXPECT_EQ(partsOf(0).tempo.width(), 0);
}

TEST_F(ResultsList, ToolTipsNameThePartUnderThePointerElseThePath) {
    // One track with every mark set, so a single row offers all the points tried below.
    show({{.path = "/m/a.mp3", .bpm = 1280, .key = "8A", .tags = "םולש ךלמ", .learned = true, .pinned = true}});
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    const TrackCellDelegate::Layout at = partsOf(0);
    struct Case {
        QPoint point;
        QString tip;
    };
    // The BPM is stored in tenths, so 1280 reads as 128. The tempo's tip names the key as well,
    // while the musicKey point, like the icon and the badge, gives the path.
    for (const Case& c : {Case{at.tempo.center(), "BPM 128 · Key 8A"}, Case{at.musicKey.center(), "/m/a.mp3"},
                          Case{at.star.center(), "Learned: you drag this one often"},
                          Case{at.pin.center(), "Pinned: waits under the search bar until you play it"},
                          Case{at.fix.center(), "Fix reversed Hebrew in the tags"}, Case{at.icon.center(), "/m/a.mp3"},
                          Case{at.badge.center(), "/m/a.mp3"}})
        EXPECT_EQ(table->cellDelegate().toolTipAt(0, cell, Qt::LeftToRight, c.point), c.tip) << qPrintable(c.tip);
}

}  // namespace
}  // namespace cratel
