#pragma once
// An indexer on manual queues and a manual clock over a real temporary tree, with a
// fake watcher the test feeds events through and a tag reader that records its calls.
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/index/Indexer.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"

namespace cratel::testing {

class FakeWatcher final : public fswatch::FsWatcher {
public:
    void start(Options o) override {
        options = std::move(o);
        ++starts;
        if (!holdReady) becomeReady();
    }
    void stop() override { options.reset(); }
    bool isPartial() const override { return partial; }
    // Hands a batch to the indexer's queue, as the real watcher does after its latency.
    void deliver(fswatch::FsBatch batch) {
        options->deliverOn->async([handler = options->onBatch, batch] { handler(batch); });
    }
    // Reports that every folder is watched, as the real watcher does after its first pass.
    void becomeReady() {
        if (options->onReady) options->deliverOn->async(options->onReady);
    }

    std::optional<Options> options;
    int starts = 0;
    bool partial = false;
    bool holdReady = false;  // the test calls becomeReady itself
};

class IndexerHarness {
public:
    IndexerHarness() {
        root = tree.path() + "/music";
        ::mkdir(root.c_str(), 0755);
        support = tree.path() + "/support";
        scope.roots = {root};
    }
    ~IndexerHarness() { indexer.reset(); }

    Indexer& make() {
        Indexer::Environment env;
        env.queue = &q;
        env.mainQueue = &main;
        env.clock = &clock;
        env.walkWorkers = [this](dispatch::Task t) {
            ++walksStarted;
            if (holdWalks) heldWalks.push_back(std::move(t));
            else walkers.async(std::move(t));
        };
        env.tagWorkers = [this](dispatch::Task t) { taggers.async(std::move(t)); };
        env.roots = [this] { return scope; };
        env.supportFolder = support;
        env.cacheFolder = cacheFolder;
        env.readTags = [this](const std::string& path) { return read(path); };
        env.watcher = realWatcher ? realWatcher : std::shared_ptr<fswatch::FsWatcher>(watcher);
        env.libraryMaps = [this] { return std::pair(names, comments); };
        env.status = &status;
        env.releaseMemory = [this] { ++releases; };
        indexer = std::make_unique<Indexer>(std::move(env));
        indexer->onChange = [this] { ++changes; };
        return *indexer;
    }

    // Runs every queue until nothing is left that is due.
    void pump() {
        while (q.runUntilIdle() + walkers.runUntilIdle() + taggers.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }
    // Lets what is queued now run first, so delays it sets start from the present moment.
    void advance(double seconds) {
        pump();
        clock.advance(dispatch::seconds(seconds));
        pump();
    }

    std::string file(const std::string& relative, const std::string& bytes = "") {
        return tree.write("music/" + relative, bytes);
    }
    static void setMtime(const std::string& path, time_t when) {
        utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }

    SnapshotPtr snapshot() const { return indexer->snapshot(); }
    TrackPtr track(const std::string& path) const {
        for (const auto& t : snapshot()->tracks()) {
            if (t->path() == path) return t;
        }
        return nullptr;
    }
    std::set<std::string> paths() const {
        std::set<std::string> out;
        for (const auto& t : snapshot()->tracks()) out.emplace(t->path());
        return out;
    }
    std::vector<std::string> readsSoFar() {
        std::lock_guard lock(readsMutex);
        return reads;
    }
    std::string cacheText() const { return tree.read("support/index.txt"); }
    void writeCache(const std::string& text) const { tree.write("support/index.txt", text); }
    // A cache line as the writer makes it for an untagged or a tagged track.
    static std::string cacheLine(const std::string& path, const std::optional<std::string>& tags = std::nullopt) {
        const auto [size, mtime] = Track::fileInfo(path);
        std::string line = std::to_string(size) + "\t" + std::to_string(mtime) + "\t" + path;
        if (tags) line += "\t" + *tags + "\t320\t1240\t5A";
        return line + "\n";
    }

    TagReader::Result read(const std::string& path) {
        {
            std::lock_guard lock(readsMutex);
            reads.push_back(path);
        }
        if (reader) return reader(path);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};  // as the real reader: nothing from a missing file
        return {"Tags " + path.substr(path.rfind('/') + 1), 1411, 1280, "8A"};
    }

    dispatch::ManualClock clock;
    dispatch::ManualQueue q{"cratel.indexer", clock};
    dispatch::ManualQueue main{"main", clock};
    dispatch::ManualQueue walkers{"walkers", clock};
    dispatch::ManualQueue taggers{"taggers", clock};
    TempDir tree;
    std::string root;
    std::string support;
    std::string cacheFolder;  // empty: the cache stays in the support folder
    IndexRoots::Scope scope;
    IndexStatus status;
    std::shared_ptr<FakeWatcher> watcher = std::make_shared<FakeWatcher>();
    std::shared_ptr<fswatch::FsWatcher> realWatcher;  // used instead of the fake when set
    Indexer::TextMapPtr names = std::make_shared<const IndexSnapshot::TextMap>();
    Indexer::TextMapPtr comments = std::make_shared<const IndexSnapshot::TextMap>();
    Indexer::ReadTags reader;  // replaces the made-up tags when set
    std::mutex readsMutex;
    std::vector<std::string> reads;
    std::atomic<int> walksStarted{0};
    bool holdWalks = false;  // keep walks in heldWalks for the test to run in its own order
    std::vector<dispatch::Task> heldWalks;
    int releases = 0;
    int changes = 0;
    std::unique_ptr<Indexer> indexer;
};

}  // namespace cratel::testing
