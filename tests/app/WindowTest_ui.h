#pragma once
// Tests of the shell's windows: settings on a temporary store whose language L and the
// windows follow, the look installed with a desktop scheme set by hand, and a manual main
// queue for the timed steps.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "main/core/L.h"
#include "platform/dispatch/ManualQueue.h"
#include "tests/ui/LookTest.h"

namespace cratel::testing {

class WindowTest : public LookTest {
protected:
    void SetUp() override {
        LookTest::SetUp();
        current = &prefs;
        setLanguageProvider([] { return current->language.get(); });
        dispatch::setMainQueue(&main);
    }
    void TearDown() override {
        dispatch::setMainQueue(nullptr);
        setLanguageProvider(nullptr);
        current = nullptr;
        LookTest::TearDown();
    }
    void advance(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        main.runUntilIdle();
    }
    // Redraws and rebuilds a setting's change brings run on a later turn of the main queue.
    void settle() {
        main.runUntilIdle();
        QCoreApplication::processEvents();
    }
    void setLook(const std::string& language, const std::string& appearance) {
        prefs.language = language;
        prefs.appearance = appearance;
        settle();
    }
    static void pressReturn(QWidget& window) {
        QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Return);
    }

    inline static Prefs* current = nullptr;
    dispatch::ManualClock clock;
    dispatch::ManualQueue main{"main", clock};
};

}  // namespace cratel::testing
