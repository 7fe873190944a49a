// What one settings write costs the thread that makes it: a store shaped like a user's
// (every setting, some folders and words), set 200 times in a row as a colour drag does.
// Baseline in the same run: a store that never writes (the value kept in memory only). Compared: writing the file on
// every set, and coalesced writes on the store's writer thread. A frame is 16 ms.
//
//   bench_settings [folder]   (default: a new folder under $TMPDIR or /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/defaults/Defaults.h"

using namespace cratel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSets = 200;

void fill(Defaults& d) {
    std::vector<std::string> folders;
    for (int i = 0; i < 12; ++i) folders.push_back("/home/dj/Music/Crate " + std::to_string(i));
    d.set("folders", folders);
    d.set("excluded", std::vector<std::string>{"/home/dj/Music/Samples", "/home/dj/Downloads"});
    d.set("excludedWords", std::vector<std::string>{"Instrumental", "Acapella", "Intro", "Clean", "Radio Edit"});
    d.set("enabledFormats", std::vector<std::string>{"mp3", "wav", "aiff", "flac", "m4a", "alac"});
    for (const char* key : {"showPaths", "showQuality", "showBPM", "showKey", "preferQuality", "alwaysOnTop",
                            "hideOnDeactivate", "learningEnabled", "searchWholeMac", "includeExternalDrives"})
        d.set(key, true);
    d.set("language", "he");
    d.set("appearance", "system");
    d.set("rekordboxXML", "/home/dj/Music/rekordbox.xml");
    d.setData("hotKey", R"({"keyCode":49,"carbonModifiers":2048,"keyName":"Space"})");
}

std::string colour(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", i % 256, (i * 7) % 256, (i * 13) % 256);
    return text;
}

struct Cost {
    double mean = 0;
    double worst = 0;
};

Cost millisPerSet(Defaults& d) {
    Cost cost;
    for (int i = 0; i < kSets; ++i) {
        const auto start = Clock::now();
        d.set("panelColor", colour(i));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cost.mean += ms / kSets;
        cost.worst = std::max(cost.worst, ms);
    }
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(tmp ? tmp : "/tmp") / "cratel-bench-settings";
    fs::create_directories(folder);

    Defaults memoryOnly((folder / "memory.json").string(), true);
    fill(memoryOnly);
    const Cost memory = millisPerSet(memoryOnly);
    Defaults direct((folder / "direct.json").string());
    fill(direct);
    const Cost writeEach = millisPerSet(direct);

    Defaults coalesced((folder / "coalesced.json").string());
    coalesced.coalesceWrites();
    fill(coalesced);
    const Cost coalescedSet = millisPerSet(coalesced);
    const auto flushStart = Clock::now();
    coalesced.flush();
    const double flush = std::chrono::duration<double, std::milli>(Clock::now() - flushStart).count();

    std::printf("settings store of %ju bytes, %d sets of one value\n", std::uintmax_t(fs::file_size(folder / "direct.json")), kSets);
    auto line = [&](const char* what, const Cost& c) {
        std::printf("  %-24s %8.4f ms per set, worst %8.4f ms  (%.1fx baseline)\n", what, c.mean, c.worst, c.mean / memory.mean);
    };
    line("baseline (memory only)", memory);
    line("file written every set", writeEach);
    line("coalesced, every 0.2 s", coalescedSet);
    std::printf("  final flush              %8.4f ms\n", flush);
    fs::remove_all(folder);
    return 0;
}
