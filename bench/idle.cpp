// Idle wake-ups: the engine with the indexer started on the synthetic 250,000-file tree
// (real inotify watches, real tag reading) and the DJ-library service running, nothing
// changing. Counts every thread's context switches from /proc over the measured span,
// after the index has settled. Goal: at most 2 wake-ups a second in total.
//
//   bench_idle [tree folder [seconds]]   (default: the indexer benchmark's tree, 60 s)
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bench/BenchTree.h"
#include "main/index/IndexCache.h"
#include "main/index/Indexer.h"
#include "main/library/LibraryNames.h"
#include "platform/dispatch/SerialQueue.h"

using namespace cratel;
using namespace cratel::bench;
using namespace std::chrono_literals;

namespace {

struct ThreadCount {
    std::string name;
    long switches = 0;
};
using Counts = std::map<int, ThreadCount>;  // by thread id

// Voluntary plus involuntary context switches of every thread of this process.
Counts contextSwitches() {
    Counts counts;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return counts;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        ThreadCount& count = counts[std::stoi(entry->d_name)];
        std::getline(std::ifstream(task + "/comm"), count.name);
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                count.switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    ::closedir(dir);
    return counts;
}

struct Span {
    long total = 0;
    std::map<std::string, long> byName;  // summed over threads of the same name
    size_t threads = 0;
};

// The switches made during `seconds`; the calling thread sleeps through it in one wait.
Span measure(std::chrono::seconds seconds) {
    const Counts before = contextSwitches();
    std::this_thread::sleep_for(seconds);
    const Counts after = contextSwitches();
    Span span;
    span.threads = after.size();
    for (const auto& [tid, count] : after) {
        const auto it = before.find(tid);
        const long delta = count.switches - (it == before.end() ? 0 : it->second.switches);
        span.total += delta;
        span.byName[count.name] += delta;
    }
    return span;
}

// What the method sees of a queue that polls: one thread waking every 5 ms.
double pollingRate(std::chrono::seconds seconds) {
    std::mutex mutex;
    std::condition_variable never;
    bool stop = false;
    std::thread poller([&] {
        std::unique_lock lock(mutex);
        while (!stop) never.wait_for(lock, 5ms);
    });
    const Span span = measure(seconds);
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    poller.join();
    return double(span.total) / double(seconds.count());
}

class Engine {
public:
    Engine(const std::string& root, const std::string& support) {
        Indexer::Environment env;
        env.mainQueue = &main_;
        env.roots = [root] { return IndexRoots::Scope{{root}, {}}; };
        env.supportFolder = support;
        env.status = &status_;
        env.libraryMaps = [this] { return std::pair{libraries_->names(), libraries_->comments()}; };
        indexer_.emplace(std::move(env));

        LibraryNames::Environment libs;
        libs.mainQueue = [this]() -> dispatch::Queue& { return main_; };
        libs.home = support;  // no DJ program's files: the checks still run every 20 s
        libs.watchRekordboxPath = [](std::function<void(const std::string&)> deliver) {
            deliver("");
            return Subscription();
        };
        libs.libraryChanged = [this] { indexer_->libraryChanged(); };
        libraries_.emplace(std::move(libs));
    }
    ~Engine() {
        libraries_.reset();
        indexer_.reset();
    }

    void start() {
        main_.sync([this] {
            libraries_->start();
            indexer_->start();
        });
    }

    // The first scan has ended and no snapshot was published for `quiet` (longer than the
    // tag publishing interval and the cache save delay, so both are over).
    size_t waitUntilSettled(std::chrono::seconds quiet) {
        auto sub = status_.lastScanDate.subscribeChanges([this](const auto&) {
            std::lock_guard lock(mutex_);
            scanned_ = true;
            scanDone_.notify_all();
        });
        {
            std::unique_lock lock(mutex_);
            scanDone_.wait(lock, [this] { return scanned_; });
        }
        int64_t version = -1;
        auto lastChange = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - lastChange < quiet) {
            std::this_thread::sleep_for(1s);
            const int64_t now = indexer_->snapshot()->version();
            if (now != version) {
                version = now;
                lastChange = std::chrono::steady_clock::now();
            }
        }
        return indexer_->snapshot()->size();
    }

private:
    dispatch::SerialQueue main_{"bench.main"};
    IndexStatus status_;
    std::optional<LibraryNames> libraries_;
    std::optional<Indexer> indexer_;
    std::mutex mutex_;
    std::condition_variable scanDone_;
    bool scanned_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string base = benchFolder(argc, argv);
    const std::string root = base + "/Music";
    const std::string support = base + "/support-idle";
    const std::chrono::seconds seconds(argc > 2 ? std::stoi(argv[2]) : 60);
    makeTree(root);
    files::makeFolders(support);
    ::unlink((support + "/" + IndexCache::kFileName).c_str());

    const Span bare = measure(5s);
    const double polling = pollingRate(5s);

    Engine engine(root, support);
    const auto started = std::chrono::steady_clock::now();
    engine.start();
    const size_t tracks = engine.waitUntilSettled(std::chrono::seconds(
        static_cast<int>(std::max(Indexer::kSaveDelay, Indexer::kTagPublishInterval)) + 3));
    const double settle = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Span idle = measure(seconds);

    std::printf("tree: %d files in %d folders; %zu tracks indexed, settled after %.1f s\n", kFiles, kFolders, tracks,
                settle);
    std::printf("bare process, 5 s:                %6.2f wake-ups/s\n", double(bare.total) / 5.0);
    std::printf("one thread polling every 5 ms:    %6.2f wake-ups/s (what a polling queue would cost)\n", polling);
    std::printf("idle engine, %3lld s, %2zu threads:  %6.2f wake-ups/s (goal: at most 2)\n",
                static_cast<long long>(seconds.count()), idle.threads, double(idle.total) / double(seconds.count()));
    for (const auto& [name, count] : idle.byName) {
        if (count > 0) std::printf("  %-16s %6ld\n", name.c_str(), count);
    }
    return 0;
}
