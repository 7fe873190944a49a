// Idle cost of the whole program: the real `cratel` on a private desktop (Xvfb, openbox, a
// tray host, a session bus), indexing the synthetic 250,000-file tree with its panel hidden,
// then left alone. Counts the context switches of every thread of the program from /proc over
// the measured span, and reads its resident memory. The baseline, measured in the same run,
// is the same program with nothing to index. Goal: at most 2 wake-ups a second in total.
//
//   bench_app_idle [tree folder [seconds]]   (default: the indexer benchmark's tree, 60 s)
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchTree.h"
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
        << R"({"searchWholeMac":false,"includeExternalDrives":false,"hasLaunchedBefore":true,"noTrayNoticeShown":true,)"
           R"("lastRunVersion":")"
        << CRATEL_VERSION << R"(","folders":[")" << folder << R"("]})";
    ::setenv("XDG_CONFIG_HOME", (profile + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (profile + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (profile + "/cache").c_str(), 1);
    ::setenv("HOME", (profile + "/home").c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    Run run;
    run.pid = desktop.start({CRATEL_PROGRAM});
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
    desktop.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "150", "--height",
                   "30", "--SetDockType", "true"});
    // The quiet spell outlasts the index's delayed save (10 s) and the first update check (20 s).
    const auto quiet = 25s;

    const Run bare = startSettled(desktop, base + "/profile-app-idle-empty", base + "/empty", quiet);
    const Span bareSpan = measure(bare.pid, seconds);
    report("program, nothing indexed:", bare.pid, bareSpan, seconds);
    end(desktop, bare.pid);

    const Run full = startSettled(desktop, base + "/profile-app-idle", root, quiet);
    std::printf("tree: %d files; index settled after %.1f s\n", kFiles, full.settleSeconds);
    const Span span = measure(full.pid, seconds);
    report("program, 250,000 files indexed:", full.pid, span, seconds);
    std::printf("goal: at most 2 wake-ups/s with the panel hidden and nothing changing\n");
    end(desktop, full.pid);
    return 0;
}
