// Indexer figures: the full scan of a synthetic DJ tree against `find` in the same run (also
// with the inotify watch that the first scan waits for), saving and loading the cache of
// 1,000,000 tracks, and resident memory per track.
//
//   bench_indexer [tree folder]   (default: $TMPDIR or /tmp, + "/cratel-bench-tree"; kept for re-runs)
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchTree.h"
#include "main/index/FolderWalk.h"
#include "main/index/IndexCache.h"
#include "main/index/Indexer.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/fswatch/InotifyWatcher.h"

using namespace cratel;
using namespace cratel::bench;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double timeFind(const std::string& root) {
    const auto t = Clock::now();
    const std::string command = "find '" + root + "' -type f > /dev/null";
    if (std::system(command.c_str()) != 0) std::printf("find failed\n");
    return since(t);
}

double timeWalk(const std::string& root, size_t& found) {
    const auto t = Clock::now();
    found = 0;
    FolderWalk::walk(root, {}, [&](const std::string&, uint8_t, int64_t, int64_t) { ++found; });
    return since(t);
}

// Watches nothing, ready at once: the scans alone.
class NoWatcher final : public fswatch::FsWatcher {
    void start(Options options) override { options.deliverOn->async(options.onReady); }
    void stop() override {}
    bool isPartial() const override { return false; }
};

double timeParallelWalk(const std::string& root, size_t& found) {
    const auto t = Clock::now();
    std::vector<size_t> counts(Indexer::kWalkThreads);
    FolderWalk::walk(
        root, {}, [&](size_t w, const std::string&, uint8_t, int64_t, int64_t) { ++counts[w]; },
        Indexer::kWalkThreads, dispatch::WorkerPool::utility());
    found = 0;
    for (size_t c : counts) found += c;
    return since(t);
}

struct ScanTimes {
    double first = 1e9;   // start() with no cache until the first scan is saved
    double rescan = 1e9;  // a full scan over a full table of unchanged files
};

// Full scans as the indexer reports them (walk, merges, publishes, cache save). The first
// scan waits until the watcher is ready.
ScanTimes timeIndexerScans(const std::string& root, const std::string& support, size_t& count,
                           std::shared_ptr<fswatch::FsWatcher> watcher) {
    ::unlink((support + "/" + IndexCache::kFileName).c_str());
    dispatch::SerialQueue mainQueue("bench.main");
    std::mutex mutex;
    std::condition_variable done;
    int scans = 0;
    IndexStatus status;
    Indexer::Environment env;
    env.mainQueue = &mainQueue;
    env.roots = [&] { return IndexRoots::Scope{{root}, {}}; };
    env.supportFolder = support;
    env.readTags = [](const std::string&) { return TagReader::Result{}; };
    env.watcher = std::move(watcher);
    env.status = &status;
    env.tagWorkers = [](dispatch::Task) {};  // tag reading is not part of a scan
    auto sub = status.lastScanDate.subscribeChanges([&](const auto&) {
        std::lock_guard lock(mutex);
        ++scans;
        done.notify_all();
    });
    const auto waitForScan = [&](int n) {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return scans >= n; });
    };
    Indexer indexer(std::move(env));
    ScanTimes times;
    const auto t = Clock::now();
    mainQueue.sync([&] { indexer.start(); });
    waitForScan(1);
    times.first = since(t);
    indexer.rescan();
    waitForScan(2);
    mainQueue.sync([&] { times.rescan = status.lastScanSeconds.get(); });
    count = indexer.snapshot()->size();
    return times;
}

double best(int runs, const std::function<double()>& f) {
    double b = 1e9;
    for (int i = 0; i < runs; ++i) b = std::min(b, f());
    return b;
}

void fillTable(TrackTable& table, size_t count) {
    table.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int artist = static_cast<int>(i % 2500), album = static_cast<int>(i % 13);
        std::string path = "/home/dj/Music/Genre " + std::to_string(i % 25) + "/Artist " + std::to_string(artist) +
                           "/Album " + std::to_string(album) + "/" +
                           trackName(static_cast<int>(i), artist, static_cast<int>(i));
        const std::string tags = "Artist " + std::to_string(artist) + " Title " + std::to_string(i) +
                                 " Extended Mix Album " + std::to_string(album) + " House 2024";
        table.put(Track::make(std::move(path), 0, 8'000'000 + static_cast<int64_t>(i), 1'700'000'000, tags, 320,
                              1240, "8A"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = benchFolder(argc, argv);
    const std::string root = base + "/Music";
    const std::string support = base + "/support";
    makeTree(root);

    // Warm the caches once, then take the best of three of each, interleaved.
    size_t found = 0, indexed = 0;
    timeFind(root);
    size_t foundParallel = 0;
    double find = 1e9, walk = 1e9, parallel = 1e9;
    ScanTimes scan;
    double watchedFirst = 1e9;
    for (int i = 0; i < 3; ++i) {
        find = std::min(find, timeFind(root));
        walk = std::min(walk, timeWalk(root, found));
        parallel = std::min(parallel, timeParallelWalk(root, foundParallel));
        const ScanTimes times = timeIndexerScans(root, support, indexed, std::make_shared<NoWatcher>());
        scan.first = std::min(scan.first, times.first);
        scan.rescan = std::min(scan.rescan, times.rescan);
        const auto inotify = std::make_shared<fswatch::InotifyWatcher>();
        watchedFirst = std::min(watchedFirst, timeIndexerScans(root, support, indexed, inotify).first);
        if (inotify->isPartial()) std::printf("(the watch limit was reached: raise fs.inotify.max_user_watches)\n");
    }
    std::printf("tree: %d files in %d folders\n", kFiles, kFolders);
    std::printf("find -type f:           %7.3f s\n", find);
    std::printf("folder walk, 1 thread:  %7.3f s  (%zu files, %.2f x find)\n", walk, found, walk / find);
    std::printf("folder walk, %u threads: %6.3f s  (%zu files, %.2f x find)\n", Indexer::kWalkThreads, parallel,
                foundParallel, parallel / find);
    std::printf("indexer first scan:     %7.3f s  (%zu tracks, %.2f x find; walk, merge, publish, cache save)\n",
                scan.first, indexed, scan.first / find);
    std::printf("indexer rescan:         %7.3f s  (nothing changed, %.2f x find)\n", scan.rescan, scan.rescan / find);
    std::printf("first scan, watched:    %7.3f s  (inotify watches every folder first, %.2f x find)\n", watchedFirst,
                watchedFirst / find);

    constexpr size_t kTracks = 1'000'000;
    ::malloc_trim(0);
    const long before = residentBytes();
    TrackTable table;
    fillTable(table, kTracks);
    ::malloc_trim(0);
    const long afterBuild = residentBytes();
    const std::string cacheFile = base + "/index-1m.txt";
    const double save = best(3, [&] {
        const auto t = Clock::now();
        IndexCache::save(table, cacheFile);
        return since(t);
    });
    struct stat st {};
    ::stat(cacheFile.c_str(), &st);
    table.clear();
    ::malloc_trim(0);
    const long cleared = residentBytes();
    double load = 1e9;
    long afterLoad = 0;
    for (int i = 0; i < 3; ++i) {
        TrackTable loaded;
        const auto t = Clock::now();
        IndexCache::load(cacheFile, loaded);
        load = std::min(load, since(t));
        if (loaded.size() != kTracks) std::printf("loaded %zu tracks!\n", loaded.size());
        ::malloc_trim(0);
        afterLoad = residentBytes();
    }
    std::printf("cache save, 1M:         %7.3f s  (%.1f MB)\n", save, st.st_size / 1e6);
    std::printf("cache load, 1M:         %7.3f s\n", load);
    std::printf("memory per track:       %7.0f bytes built, %.0f bytes loaded (resident, table + tracks)\n",
                double(afterBuild - before) / kTracks, double(afterLoad - cleared) / kTracks);
    ::unlink(cacheFile.c_str());
    return 0;
}
