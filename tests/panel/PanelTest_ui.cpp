/*
 * Runs the fixture's search queue, main queue and Qt events in turn until no work is left, and
 * types text as key presses followed by such a run.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "main/panel/SearchFieldEditor.h"
#include "tests/panel/PanelTest.h"

namespace cratel::testing {

void PanelTest::settle() {
    do QApplication::processEvents();
    while (searchQueue.runUntilIdle() + main.runUntilIdle() > 0);
}

void PanelTest::type(const QString& text) {
    QTest::keyClicks(&controller->field(), text);
    settle();
}

std::string PanelTest::footerText() const { return controller->footer().text().toStdString(); }

}  // namespace cratel::testing
