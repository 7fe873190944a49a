// Entry point of widget tests that need no X server: Qt's offscreen platform, a fixed locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdlib>

#include "platform/qtdispatch/QtMainQueue.h"
#include "support/ui/UiTest.h"

namespace cratel::testing {
X11Session* desktop() { return nullptr; }
}  // namespace cratel::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    cratel::qtdispatch::QtMainQueue mainQueue(app);
    cratel::dispatch::setMainQueue(&mainQueue);
    return RUN_ALL_TESTS();
}
