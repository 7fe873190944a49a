// Entry point of tests that need a Wayland session: each test process starts a
// headless compositor of its own with its Xwayland and a private D-Bus session,
// and runs as an X11 client of it, as the program does. `--compositor=kwin`
// picks KDE Plasma's compositor, otherwise GNOME's (mutter).
#include <gtest/gtest.h>

#include <cstring>

#include "support/ui/SessionMain.h"

namespace {
cratel::testing::X11Session::Server compositor(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--compositor=kwin") == 0) return cratel::testing::X11Session::Server::kwin;
    return cratel::testing::X11Session::Server::mutter;
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    cratel::testing::X11Session::Options options;
    options.server = compositor(argc, argv);
    return cratel::testing::runTestsInSession(argc, argv, options, "Wayland session");
}
