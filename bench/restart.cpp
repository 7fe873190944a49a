// A restart of the whole program: the real `cratel` on a private desktop (Xvfb, openbox, a
// session bus) with a profile whose cache already holds the synthetic tree (250,000 and
// 1,000,000 files, the indexer benchmark's trees), asked for "house" over the bus as soon as it
// listens. Timed from the process start to its panel showing rows (the panel's window taller
// than an empty panel), several runs, median. Then the processor time the start-up rescan of
// the unchanged tree costs once the rows show, and whether the unchanged cache was rewritten.
// Goal: rows within 0.4 s at 1,000,000 tracks.
//
//   bench_restart [base folder] [250k|1m ...]
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTree.h"
#include "bench/ProgramPanel.h"
#include "main/index/FolderWalk.h"
#include "main/index/IndexCache.h"
#include "main/index/TrackTable.h"
#include "main/panel/PanelLayout.h"
#include "support/ui/X11Session.h"

using namespace cratel::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The cache a settled index of `root` leaves, written by the index's own writer: every file
// with its size and mtime as the rescan will find them, its tags read (these files have none),
// and one in thirty tagged "house".
size_t writeCache(const std::string& root, const std::string& file) {
    fs::create_directories(fs::path(file).parent_path());
    cratel::TrackTable tracks;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        const auto format = cratel::FolderWalk::pathFormat(path);
        if (!entry.is_regular_file() || !format) continue;
        const auto [size, mtime] = cratel::Track::fileInfo(path);
        const bool house = tracks.size() % 30 == 0;
        tracks.put(cratel::Track::make(path, *format, size, mtime,
                                       std::optional<std::string_view>(house ? "Deep House Groove" : "")));
    }
    cratel::IndexCache::save(tracks, file);
    return tracks.size();
}

double modified(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 : -1;
}

// User and system time of the whole process so far, in seconds.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

struct Restart {
    double rowsSeconds = -1;  // -1: no rows within the time allowed
    double rescanCpu = 0;
    bool cacheRewritten = false;
    int tallest = 0;  // the panel's greatest height seen
};

Restart restartOnce(cratel::testing::X11Session& desktop, PanelProbe& probe, const std::string& profile) {
    const std::string cache = profile + "/cache/Cratel/index.txt";
    const double cacheTime = modified(cache);
    const int emptyHeight = cratel::PanelLayout::compute(0, 1).height;
    Restart r;
    const auto started = Clock::now();
    const pid_t pid = desktop.start({CRATEL_PROGRAM});
    auto lastSent = Clock::now() - 1s;
    while (Clock::now() - started < 20s) {
        // A signal sent before the program listens is lost: it is sent again until rows show.
        if (Clock::now() - lastSent > 50ms) {
            sendSearch(std::getenv("BENCH_QUERY") ? std::getenv("BENCH_QUERY") : "house");
            lastSent = Clock::now();
        }
        const int height = probe.height(pid);
        r.tallest = std::max(r.tallest, height);
        if (height > emptyHeight) {
            r.rowsSeconds = std::chrono::duration<double>(Clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // The rescan is over once the process has used no processor for two seconds running.
    const double atRows = processorSeconds(pid);
    double last = atRows;
    for (int i = 0; i < 120; ++i) {
        std::this_thread::sleep_for(2s);
        const double now = processorSeconds(pid);
        if (now - last < 0.02) break;
        last = now;
    }
    r.rescanCpu = last - atRows;
    r.cacheRewritten = modified(cache) != cacheTime;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    desktop.stop(pid);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void benchTree(cratel::testing::X11Session& desktop, PanelProbe& probe, const std::string& base, const char* label,
               const TreeShape& shape, int runs) {
    const std::string root = base + "/" + label + "/Music";
    const std::string profile = base + "/" + label + "/profile-restart";
    makeTree(root, shape, nullptr);
    fs::remove_all(profile);
    fs::create_directories(profile + "/config/Cratel");
    fs::create_directories(profile + "/home");
    std::ofstream(profile + "/config/Cratel/defaults.json")
        << R"({"searchWholeMac":false,"includeExternalDrives":false,"hideSmallFiles":false,"hasLaunchedBefore":true,)"
           R"("noTrayNoticeShown":true,)"
           R"("lastRunVersion":")"
        << CRATEL_VERSION << R"(","folders":[")" << root << R"("]})";
    const size_t tracks = writeCache(root, profile + "/cache/Cratel/index.txt");
    ::setenv("XDG_CONFIG_HOME", (profile + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (profile + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (profile + "/cache").c_str(), 1);
    ::setenv("HOME", (profile + "/home").c_str(), 1);

    std::vector<double> rows, cpu;
    int failed = 0, rewritten = 0;
    for (int i = 0; i < runs; ++i) {
        const Restart r = restartOnce(desktop, probe, profile);
        if (r.rowsSeconds < 0) ++failed;
        else rows.push_back(r.rowsSeconds);
        cpu.push_back(r.rescanCpu);
        rewritten += r.cacheRewritten;
        std::printf("  run %d: rows after %.3f s (panel %d px high), rescan %.2f CPU-s%s\n", i + 1, r.rowsSeconds,
                    r.tallest, r.rescanCpu, r.cacheRewritten ? ", cache rewritten" : "");
        std::fflush(stdout);
    }
    const double m = median(rows);
    std::printf("%s: %zu tracks in the cache, %d runs\n", label, tracks, runs);
    std::printf("  start to rows for \"house\":  median %.3f s  max %.3f s  (%d runs without rows)\n", m,
                rows.empty() ? -1 : *std::max_element(rows.begin(), rows.end()), failed);
    std::printf("  start-up rescan after rows: median %.2f CPU-s; unchanged cache rewritten in %d of %d runs\n",
                median(cpu), rewritten, runs);
    if (std::strcmp(label, "1m") == 0)
        std::printf("  goal: rows within 0.4 s at 1,000,000 tracks: %s\n",
                    failed == 0 && m >= 0 && m <= 0.4 ? "PASS" : "FAIL");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = benchFolder(argc, argv);
    std::vector<std::string> which;
    for (int i = 2; i < argc; ++i) which.push_back(argv[i]);
    const auto wanted = [&](const char* name) {
        return which.empty() || std::find(which.begin(), which.end(), name) != which.end();
    };
    cratel::testing::X11Session desktop({});
    if (!desktop.error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", desktop.error().c_str());
        return 1;
    }
    desktop.exportEnvironment();
    // A desktop with a tray, where the program starts with its panel closed.
    desktop.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "150", "--height",
                   "30", "--SetDockType", "true"});
    PanelProbe probe(desktop.display());
    if (!probe.ok()) {
        std::fprintf(stderr, "cannot open display %s\n", desktop.display().c_str());
        return 1;
    }
    std::printf("load: ");
    std::fflush(stdout);
    if (std::system("uptime") != 0) std::printf("\n");
    if (wanted("250k")) benchTree(desktop, probe, base, "250k", {}, 5);
    if (wanted("1m")) benchTree(desktop, probe, base, "1m", {1'000'000, 40, 250, 10}, 5);
    return 0;
}
