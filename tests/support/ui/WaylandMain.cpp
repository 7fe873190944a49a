// Entry point of tests that need a Wayland session: each test process starts a
// headless compositor of its own with its Xwayland and a private D-Bus session,
// and runs as an X11 client of it, as the program does. `--compositor=kwin`
// picks KDE Plasma's compositor, otherwise GNOME's (mutter). Listing the tests
// starts nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/qtdispatch/QtMainQueue.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"

namespace cratel::testing {
namespace {
std::unique_ptr<X11Session> session;
}
X11Session* desktop() { return session.get(); }
}  // namespace cratel::testing

namespace {
bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests") return true;
    return false;
}

cratel::testing::X11Session::Server compositor(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--compositor=kwin") == 0) return cratel::testing::X11Session::Server::kwin;
    return cratel::testing::X11Session::Server::mutter;
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv)) return RUN_ALL_TESTS();
    cratel::testing::X11Session::Options options;
    options.server = compositor(argc, argv);
    cratel::testing::session = std::make_unique<cratel::testing::X11Session>(options);
    if (!cratel::testing::session->error().empty()) {
        std::fprintf(stderr, "Wayland session: %s\n", cratel::testing::session->error().c_str());
        return 1;
    }
    cratel::testing::session->exportEnvironment();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int result = 0;
    {
        QApplication app(argc, argv);
        cratel::qtdispatch::QtMainQueue mainQueue(app);
        cratel::dispatch::setMainQueue(&mainQueue);
        result = RUN_ALL_TESTS();
    }
    cratel::testing::session.reset();
    return result;
}
