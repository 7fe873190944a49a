/*
 * Starts a desktop session, points the process's environment at it and runs the tests as its
 * client, while desktop() gives tests access to the same session. The environment must be set
 * before QApplication is constructed, as that is when Qt chooses its platform and connects to the
 * display.
 */
#include "support/ui/SessionMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qtdispatch/QtMainQueue.h"
#include "support/ui/UiTest.h"

namespace cratel::testing {
namespace {
// Null until runTestsInSession() fills it, and again after the run.
std::unique_ptr<X11Session> session;

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests") return true;
    return false;
}
}  // namespace

X11Session* desktop() { return session.get(); }

int runTestsInSession(int argc, char** argv, const X11Session::Options& options, const char* what) {
    if (listingOnly(argc, argv)) return RUN_ALL_TESTS();
    session = std::make_unique<X11Session>(options);
    if (!session->error().empty()) {
        std::fprintf(stderr, "%s: %s\n", what, session->error().c_str());
        return 1;
    }
    session->exportEnvironment();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int result = 0;
    {
        // The block ends the application, and with it its X connection, before the session it is
        // connected to is taken down.
        QApplication app(argc, argv);
        qtdispatch::QtMainQueue mainQueue(app);
        dispatch::setMainQueue(&mainQueue);
        result = RUN_ALL_TESTS();
    }
    session.reset();
    return result;
}

}  // namespace cratel::testing
