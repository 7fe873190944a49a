// Idle cost and memory of the whole program: the real `cratel` on a private desktop (Xvfb,
// openbox, a tray host, a session bus), indexing a synthetic tree (the 250,000-file one unless
// another is given) with its panel hidden, then left alone. Counts the context switches of
// every thread of the program from /proc over the measured span, and reads its resident memory
// and its peak. Then it is used: the panel is opened with the shortcut and a mixed sequence is
// typed (words, backspaces, a second word, then Hebrew asked for over the bus), and resident
// memory is read again with the panel closed. The baseline, measured and typed into in the same
// run, is the same program with nothing to index; per track is the difference over the tracks.
// Goals: at most 2 wake-ups a second in total; at most 400 B per track once typed into; the
// peak while building the first index at most 1.25 x resident once it settled.
//
//   bench_app_idle [tree folder [seconds]]   (default: the indexer benchmark's tree, 60 s)
//   BENCH_PROGRAM=path runs that build of the program instead of this one's.
//   the tree folder holds Music/ (made with 250,000 files unless it is complete already), as
//   the indexer benchmark's 250k/ and 1m/ folders do.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "bench/BenchTree.h"
#include "bench/ProgramPanel.h"
#include "main/panel/PanelLayout.h"
#include "support/ui/FakeInput.h"
#include "support/ui/X11Session.h"

using namespace cratel::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Span {
    long total = 0;
    size_t threads = 0;
    std::map<std::string, long> byName;
};

std::map<int, std::pair<std::string, long>> switchesOf(pid_t pid) {
    std::map<int, std::pair<std::string, long>> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        auto& [name, count] = out[std::stoi(e->d_name)];
        std::getline(std::ifstream(tasks + "/" + e->d_name + "/comm"), name);
        std::ifstream status(tasks + "/" + e->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                count += std::stol(line.substr(line.find(':') + 1));
    }
    ::closedir(dir);
    return out;
}

Span measure(pid_t pid, std::chrono::seconds seconds) {
    const auto before = switchesOf(pid);
    std::this_thread::sleep_for(seconds);
    const auto after = switchesOf(pid);
    Span span;
    span.threads = after.size();
    for (const auto& [tid, entry] : after) {
        const auto it = before.find(tid);
        const long delta = entry.second - (it == before.end() ? 0 : it->second.second);
        span.total += delta;
        span.byName[entry.first] += delta;
    }
    return span;
}

// "VmRSS" or "VmHWM" of the process, in MB.
double memoryMB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    return 0;
}

double modified(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 : -1;
}

// One run of the program on `folder` with a profile of its own; the program's id once the
// index is on disk and has not changed for `quiet`.
struct Run {
    pid_t pid = -1;
    double settleSeconds = 0;
};

Run startSettled(cratel::testing::X11Session& desktop, const std::string& profile, const std::string& folder,
                 std::chrono::seconds quiet) {
    fs::remove_all(profile);
    fs::create_directories(profile + "/config/Cratel");
    fs::create_directories(profile + "/home");
    std::ofstream(profile + "/config/Cratel/defaults.json")
        << R"({"searchWholeMac":false,"includeExternalDrives":false,"hideSmallFiles":false,"hasLaunchedBefore":true,)"
           R"("noTrayNoticeShown":true,)"
           R"("lastRunVersion":")"
        << CRATEL_VERSION << R"(","folders":[")" << folder << R"("]})";
    ::setenv("XDG_CONFIG_HOME", (profile + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (profile + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (profile + "/cache").c_str(), 1);
    ::setenv("HOME", (profile + "/home").c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    Run run;
    const char* program = std::getenv("BENCH_PROGRAM");  // another build of the program, for a comparison
    run.pid = desktop.start({program && *program ? program : CRATEL_PROGRAM});
    const std::string index = profile + "/cache/Cratel/index.txt";
    double last = -1;
    auto lastChange = std::chrono::steady_clock::now();
    while (last < 0 || std::chrono::steady_clock::now() - lastChange < quiet) {
        std::this_thread::sleep_for(1s);
        const double now = modified(index);
        if (now != last) {
            last = now;
            lastChange = std::chrono::steady_clock::now();
        }
    }
    run.settleSeconds = std::chrono::duration<double>(lastChange - started).count();
    return run;
}

void report(const char* what, pid_t pid, const Span& span, std::chrono::seconds seconds) {
    std::printf("%-32s %6.2f wake-ups/s over %3lld s, %2zu threads; resident %6.1f MB (peak %6.1f MB)\n", what,
                double(span.total) / double(seconds.count()), static_cast<long long>(seconds.count()), span.threads,
                memoryMB(pid, "VmRSS:"), memoryMB(pid, "VmHWM:"));
    for (const auto& [name, count] : span.byName)
        if (count > 0) std::printf("    %-16s %6ld\n", name.c_str(), count);
}

// The tracks of a settled index: the lines of its cache file.
size_t indexedTracks(const std::string& profile) {
    std::ifstream index(profile + "/cache/Cratel/index.txt");
    size_t lines = 0;
    for (std::string line; std::getline(index, line);) lines += !line.empty();
    return lines;
}

// Waits up to `limit` for the panel to show taller (or not taller) than `height`.
bool waitForPanel(PanelProbe& probe, pid_t pid, bool taller, int height, std::chrono::milliseconds limit) {
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
        if ((probe.height(pid) > height) == taller) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The memory of one program after use; false when the panel never showed rows.
struct Typed {
    bool rows = false;
    double residentMB = 0;
};

// Opens the panel with the shortcut, types a word letter by letter, backspaces, the word again,
// a second word, clears it, a third one; then Hebrew words over the bus; closes the panel and
// lets the program settle. A program with nothing indexed shows no rows: `expectRows` false.
Typed typeInto(PanelProbe& probe, cratel::testing::FakeInput& input, pid_t pid, bool expectRows) {
    const int empty = cratel::PanelLayout::compute(0, 1).height;
    Typed out;
    input.press("Alt_L");
    input.tap("space");
    input.release("Alt_L");
    if (!waitForPanel(probe, pid, true, 0, 5s)) {
        std::fprintf(stderr, "the shortcut did not open the panel\n");
        return out;
    }
    const std::vector<std::string> keys = {"h", "o", "u", "s", "e", "BackSpace", "BackSpace", "s", "e", "space",
                                           "d", "e", "e", "p", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                           "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                           "t", "i", "t", "l", "e", "space", "1", "2"};
    bool rows = false;
    for (const std::string& key : keys) {
        input.tap(key);
        std::this_thread::sleep_for(150ms);
        rows = rows || probe.height(pid) > empty;
    }
    for (const char* hebrew : {"\u05E9", "\u05E9\u05D9\u05E8", "\u05E9\u05D9\u05E8 \u05D0\u05D4\u05D1\u05D4"}) {
        sendSearch(hebrew);
        std::this_thread::sleep_for(300ms);
    }
    sendSearch("title 1");
    rows = rows || waitForPanel(probe, pid, true, empty, 3s);
    input.tap("Escape");
    waitForPanel(probe, pid, false, 0, 3s);
    std::this_thread::sleep_for(5s);
    out.rows = rows || !expectRows;
    out.residentMB = memoryMB(pid, "VmRSS:");
    return out;
}

void end(cratel::testing::X11Session& desktop, pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    desktop.stop(pid);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = benchFolder(argc, argv);
    const std::string root = base + "/Music";
    const std::chrono::seconds seconds(argc > 2 ? std::stoi(argv[2]) : 60);
    makeTree(root);
    fs::create_directories(base + "/empty");

    cratel::testing::X11Session desktop({});
    if (!desktop.error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", desktop.error().c_str());
        return 1;
    }
    desktop.exportEnvironment();
    desktop.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "150", "--height",
                   "30", "--SetDockType", "true"});
    PanelProbe probe(desktop.display());
    cratel::testing::FakeInput input;
    if (!probe.ok() || !input.ok()) {
        std::fprintf(stderr, "cannot open display %s\n", desktop.display().c_str());
        return 1;
    }
    std::printf("load: ");
    std::fflush(stdout);
    if (std::system("uptime") != 0) std::printf("\n");
    // The quiet spell outlasts the index's delayed save (10 s) and the first update check (20 s).
    const auto quiet = 25s;

    const Run bare = startSettled(desktop, base + "/profile-app-idle-empty", base + "/empty", quiet);
    const Span bareSpan = measure(bare.pid, seconds);
    report("program, nothing indexed:", bare.pid, bareSpan, seconds);
    const double bareResident = memoryMB(bare.pid, "VmRSS:");
    const Typed bareTyped = typeInto(probe, input, bare.pid, false);
    std::printf("%-32s resident %6.1f MB after typing\n", "program, nothing indexed:", bareTyped.residentMB);
    end(desktop, bare.pid);

    const std::string profile = base + "/profile-app-idle";
    const Run full = startSettled(desktop, profile, root, quiet);
    const size_t tracks = indexedTracks(profile);
    std::printf("tree: %zu tracks; index settled after %.1f s\n", tracks, full.settleSeconds);
    const Span span = measure(full.pid, seconds);
    const std::string label = "program, " + std::to_string(tracks) + " tracks:";
    report(label.c_str(), full.pid, span, seconds);
    const double settled = memoryMB(full.pid, "VmRSS:"), peak = memoryMB(full.pid, "VmHWM:");
    const Typed typed = typeInto(probe, input, full.pid, true);
    std::printf("%-32s resident %6.1f MB after typing%s\n", label.c_str(), typed.residentMB,
                typed.rows ? "" : " (the panel showed no rows: FAIL)");
    end(desktop, full.pid);

    const auto perTrack = [&](double mb, double bareMb) { return tracks ? (mb - bareMb) * 1048576.0 / double(tracks) : 0; };
    const double typedPerTrack = perTrack(typed.residentMB, bareTyped.residentMB);
    const double ratio = peak / settled;
    std::printf("per track: %.0f B settled, %.0f B once typed into (the bare program typed into too)\n",
                perTrack(settled, bareResident), typedPerTrack);
    std::printf("peak during the first index: %.1f MB = %.2f x settled\n", peak, ratio);
    std::printf("goal: at most 2 wake-ups/s with the panel hidden and nothing changing: %s\n",
                double(span.total) / double(seconds.count()) <= 2 ? "PASS" : "FAIL");
    std::printf("goal: at most 400 B per track once typed into: %s\n",
                typed.rows && tracks > 0 && typedPerTrack <= 400 ? "PASS" : "FAIL");
    std::printf("goal: first-index peak at most 1.25 x settled: %s\n", ratio <= 1.25 ? "PASS" : "FAIL");
    return 0;
}
