// Entry point of tests that need a real X server: each test process gets its own private
// desktop (Xvfb, openbox, a D-Bus session), so tests run in parallel without sharing grabs,
// focus or the pointer. Listing the tests starts nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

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

std::vector<std::string> screens() {
    std::vector<std::string> out;
    std::stringstream list(CRATEL_X11_SCREENS);
    for (std::string s; std::getline(list, s, ',');) out.push_back(s);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv)) return RUN_ALL_TESTS();
    cratel::testing::X11Session::Options options;
    options.screens = screens();
#ifdef CRATEL_X11_STOCK_KEYS
    options.stockKeyBindings = true;
#endif
    cratel::testing::session = std::make_unique<cratel::testing::X11Session>(options);
    if (!cratel::testing::session->error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", cratel::testing::session->error().c_str());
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
