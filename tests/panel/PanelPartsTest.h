#pragma once
// The panel's parts on their own: a bare panel window with the field and the result list, the
// settings and stores of a temporary home, and a main queue and clock that move only when the
// test says so. Each test builds the part it is about from these and its own fakes.
#include <QApplication>
#include <string>
#include <vector>

#include "main/panel/PanelBackgroundView.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "platform/dispatch/ManualQueue.h"
#include "tests/panel/RowsTest.h"

namespace cratel::testing {

class PanelPartsTest : public RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        dispatch::setMainQueue(&main);
        list->setSearchField(field);
        field->setGeometry(54, 14, 500, 32);
        list->setGeometry(0, 60, 700, 300);
        panel.resize(700, 400);
    }
    void TearDown() override {
        settle();
        dispatch::setMainQueue(nullptr);
        RowsTest::TearDown();
    }
    void settle() {
        do QApplication::processEvents();
        while (main.runUntilIdle() > 0);
    }
    void wait(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        settle();
    }
    // The rows as a search would give them, the first selected.
    void showRows(const std::vector<Made>& rows) {
        list->setResults(made(rows), {});
        if (!list->results().empty()) list->selectOnly(0);
    }

    dispatch::ManualClock clock;
    dispatch::ManualQueue main{"main", clock};
    SearchPanel panel;
    PanelBackgroundView* background = new PanelBackgroundView(prefs, &panel);
    SearchFieldEditor* field = new SearchFieldEditor(background);
    ResultsListView* list = new ResultsListView(background, sources());
};

}  // namespace cratel::testing
