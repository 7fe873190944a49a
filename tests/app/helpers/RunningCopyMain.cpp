// Stands in for another running copy of Cratel in the tests of running copies and of the
// move; the tests copy it under the name "cratel". It joins the session bus as a copy does,
// prints "primary" or "queued", then "reopen" when asked to reopen, and quits when asked to
// (unless started with --ignore-quit). When CRATEL_TEST_LOG names a file, it first waits for
// the copy that started it, then appends "started <pid>" to that file.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/install/AppMover.h"
#include "platform/dbus/RunningCopies.h"

int main(int argc, char** argv) {
    cratel::AppMover::waitForPreviousCopy();
    if (const char* log = std::getenv("CRATEL_TEST_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "started %d\n", static_cast<int>(::getpid()));
            std::fclose(f);
        }
    }
    QCoreApplication app(argc, argv);
    const bool ignoreQuit = argc > 1 && std::string(argv[1]) == "--ignore-quit";
    cratel::dbus::RunningCopies copies(QDBusConnection::sessionBus());
    const auto claim = copies.join({.quit =
                                        [&] {
                                            if (!ignoreQuit) app.quit();
                                        },
                                    .reopen =
                                        [] {
                                            std::puts("reopen");
                                            std::fflush(stdout);
                                        }});
    using Claim = cratel::dbus::RunningCopies::Claim;
    std::puts(claim == Claim::primary ? "primary" : claim == Claim::queued ? "queued" : "unavailable");
    std::fflush(stdout);
    return app.exec();
}
