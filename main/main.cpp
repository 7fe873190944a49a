// Until the application shell exists, the program prints where it keeps its settings and data
// and the table of audio formats it indexes. The engine's main queue is Qt's event loop.
#include <QCoreApplication>
#include <cstdio>

#include "main/app/AppMover.h"
#include "main/core/AppPaths.h"
#include "main/core/Formats.h"
#include "platform/defaults/Defaults.h"
#include "platform/qtdispatch/QtMainQueue.h"

namespace {
void printProbe() {
    using namespace cratel;
    std::printf("Cratel engine probe\n");
    std::printf("settings file:  %s\n", Defaults::standard().path().c_str());
    std::printf("support folder: %s\n", AppPaths::support().c_str());
    std::printf("audio formats:\n");
    const auto& formats = Formats::all();
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string exts;
        for (const auto& e : formats[i].exts) exts += (exts.empty() ? "" : ", ") + e;
        std::printf("  %2zu  %-6s %-24s %-16s %s\n", i, formats[i].id.c_str(), formats[i].label.c_str(), exts.c_str(),
                    formats[i].defaultOn ? "on by default" : "off by default");
    }
}
}  // namespace

int main(int argc, char** argv) {
    // A copy that has just moved itself starts this one and ends: wait until it has.
    cratel::AppMover::waitForPreviousCopy();
    QCoreApplication app(argc, argv);
    cratel::qtdispatch::QtMainQueue mainQueue(app);
    cratel::dispatch::setMainQueue(&mainQueue);
    printProbe();
    return 0;
}
