// Entry point of tests that need a real X server: each test process gets its own private
// desktop (Xvfb, openbox, a D-Bus session), so tests run in parallel without sharing grabs,
// focus or the pointer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ui/SessionMain.h"

namespace {
std::vector<std::string> screens() {
    std::vector<std::string> out;
    std::stringstream list(CRATEL_X11_SCREENS);
    for (std::string s; std::getline(list, s, ',');) out.push_back(s);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    cratel::testing::X11Session::Options options;
    options.screens = screens();
#ifdef CRATEL_X11_STOCK_KEYS
    options.stockKeyBindings = true;
#endif
    return cratel::testing::runTestsInSession(argc, argv, options, "private desktop");
}
