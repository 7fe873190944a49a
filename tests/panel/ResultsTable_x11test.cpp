// The result list on a real X server, driven by the pointer and keyboard as a user drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "main/ui/Theme.h"
#include "support/ui/UiTest.h"
#include "tests/panel/RowsTest.h"
// Xlib's macros clash with Qt's names: last.
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::waitFor;

// Names the focused widget for the failure messages; the null check covers moments when no widget
// of the program has the keyboard.
std::string focusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
}

class ResultsTableOnX11 : public testing::RowsTest {};

TEST_F(ResultsTableOnX11, PointerSelectsAndTypingInTheListGoesToTheField) {
    testing::RowsHost host(sources());
    Theme::apply(host, Appearance::dark);
    std::vector<std::string> decks;
    host.table->onLoadToDeck = [&](ResultsListView::Deck d) {
        decks.push_back(d == ResultsListView::Deck::left ? "left" : "right");
    };
    // Five results fit in the list without scrolling, so rows 1 to 4 are there for the pointer to
    // reach.
    std::vector<testing::Made> rows;
    for (const char* name : {"Deep House", "Lighthouse House", "Acid House", "House Nation", "Tech House"})
        rows.push_back({.path = std::string("/home/dj/Music/") + name + ".mp3", .quality = 320, .bpm = 1240, .key = "5A"});
    host.showResults(testing::made(rows), {"house"});
    host.move(100, 100);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    testing::FakeInput input;
    ASSERT_TRUE(input.ok());
    // visualRect() answers in viewport coordinates, so the point is mapped from the viewport and
    // not from the table.
    auto centreOf = [&](int row) {
        return host.table->viewport()->mapToGlobal(host.table->visualRect(host.table->model()->index(row, 0)).center());
    };
    // No button is pressed here: resting on a row selects it. showResults() left row 0 selected,
    // so the wait cannot pass before the pointer has had its effect.
    input.moveTo(centreOf(3).x(), centreOf(3).y());
    EXPECT_TRUE(waitFor([&] { return host.table->selectedRows() == std::vector<int>{3}; }));
    input.moveTo(centreOf(1).x(), centreOf(1).y());
    EXPECT_TRUE(waitFor([&] { return host.table->selectedRows() == std::vector<int>{1}; }));

    input.click(centreOf(2).x(), centreOf(2).y());
    // Letters sent before the list has the focus could go straight to the field and prove nothing.
    ASSERT_TRUE(waitFor([&] { return host.table->hasFocus(); })) << "focus: " << focusName();
    for (const char* key : {"d", "e", "e", "p"}) input.tap(key);
    EXPECT_TRUE(waitFor([&] { return host.field->text() == "deep"; })) << qPrintable(host.field->text());
    EXPECT_TRUE(host.field->hasFocus()) << "focus: " << focusName();

    // Typing left the focus in the field, so the list is clicked again before the deck key.
    input.click(centreOf(4).x(), centreOf(4).y());
    ASSERT_TRUE(waitFor([&] { return host.table->hasFocus(); })) << "focus: " << focusName();
    input.press("Shift_L");
    input.tap("Right");
    input.release("Shift_L");
    // Comparing the whole list of loads also catches a repeated load or one to the left deck.
    EXPECT_TRUE(waitFor([&] { return decks == std::vector<std::string>{"right"}; }));
    EXPECT_EQ(host.field->text(), "deep");
    EXPECT_TRUE(QFile::exists(testing::saveScreenshot("rows-x11")));
}

}  // namespace
}  // namespace cratel
