#pragma once
// The background index of audio files. It owns the track table on its own serial queue,
// fills it from the cache file, from full scans of the roots and from file-system events,
// reads tags in background batches and publishes immutable snapshots for the search.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main/index/FoundFiles.h"
#include "main/index/IndexRoots.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/index/TagReaderResult.h"
#include "main/index/TouchedPaths.h"
#include "main/index/TrackTable.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/fswatch/FsWatcher.h"

namespace cratel {

class Indexer {
public:
    using ReadTags = std::function<TagReader::Result(const std::string& path)>;
    // Runs a task on some worker thread.
    using Spawn = std::function<void(dispatch::Task)>;
    using TextMapPtr = std::shared_ptr<const IndexSnapshot::TextMap>;
    // The DJ-library titles and comments by path.
    using LibraryMaps = std::function<std::pair<TextMapPtr, TextMapPtr>()>;

    // Everything the indexer works with; an empty member means the real one.
    struct Environment {
        dispatch::Queue* queue = nullptr;      // serial; default: its own "cratel.indexer"
        dispatch::Queue* mainQueue = nullptr;  // default: dispatch::mainQueue()
        dispatch::Clock* clock = nullptr;      // default: the queue's clock
        Spawn walkWorkers;                     // default: the utility pool
        Spawn tagWorkers;                      // default: the background pool
        std::function<IndexRoots::Scope()> roots;  // required; called on the main thread
        std::string cacheFolder;               // default: supportFolder when given, else AppPaths::cache()
        std::string supportFolder;             // where the cache was kept before (read once); default: AppPaths::support()
        ReadTags readTags;                     // default: TagReader::read
        std::shared_ptr<fswatch::FsWatcher> watcher;  // default: recursive inotify
        LibraryMaps libraryMaps;               // default: none until setLibraryMaps
        IndexStatus* status = nullptr;         // required
        std::function<void()> releaseMemory;   // default: malloc_trim
    };

    static constexpr size_t kBatchSize = 256;
    static constexpr unsigned kWalkThreads = 4;  // threads sharing the walk of one root
    static constexpr double kScanDelay = 0.3;
    static constexpr double kTagPublishInterval = 5.0;
    // The published snapshot keeps every track that tags replaced since: a publish comes once
    // this share of the table, and at least kRetaggedBeforePublish tracks, were replaced.
    static constexpr size_t kRetaggedShare = 8;
    static constexpr size_t kRetaggedBeforePublish = 16384;
    static constexpr double kSaveDelay = 10.0;
    static constexpr double kCoverageRescanInterval = 15 * 60.0;
    // While a first scan walks, the count shown rises by the files found, this often at most.
    static constexpr double kWalkProgressInterval = 0.5;
    static constexpr size_t kWalkProgressStep = 256;  // files a walking thread finds between reports

    explicit Indexer(Environment env);
    ~Indexer();
    Indexer(const Indexer&) = delete;
    Indexer& operator=(const Indexer&) = delete;

    // Where the DJ-library titles and comments come from. Main thread, before start(): the
    // indexer's queue reads it from then on.
    void setLibraryMaps(LibraryMaps maps);

    // Main thread, once: computes the roots, loads the cache, publishes, starts watching and
    // scans once every folder is watched.
    void start();
    // Main thread: the folder settings or the mounted volumes changed: watches the new roots,
    // then scans.
    void reloadRoots();
    // Main thread: drops the volume's tracks, then reloads the roots.
    void volumeUnmounted(const std::string& volume);

    // The current snapshot; safe from any thread.
    SnapshotPtr snapshot() const;

    // The DJ-library maps changed: publish a new snapshot with them. Any thread.
    void libraryChanged();
    // Reads one file again (after a tag repair). Any thread.
    void retag(const std::string& path);
    // Queues a full rescan. Any thread.
    void rescan();

    // Called on the main thread after each publish. Set and read there only.
    std::function<void()> onChange;

private:
    using FoundLists = std::vector<FoundFiles>;  // one per walking thread
    // The files one walk of a first scan found so far; written by its walking threads.
    using WalkCount = std::shared_ptr<std::atomic<int64_t>>;

    static FoundLists walkRoot(const std::string& root, const std::set<std::string, std::less<>>& excluded,
                               const std::function<void()>& foundStep);
    void noteFound(std::atomic<int64_t>& found, int64_t generation);
    void reportWalkProgress(int64_t generation);
    void queueFullScan();
    void fullScan();
    void mergeWalk(int64_t generation, const IndexRoots::Scope& scope, const std::string& root,
                   FoundLists found);
    void removeVanished(const IndexRoots::Scope& scope, const std::string& root, const std::vector<uint8_t>& seen);
    void completeScan(int64_t generation, dispatch::TimePoint started);
    void setScanning(int64_t change);
    void publish();
    SnapshotPtr buildSnapshot();
    SnapshotPtr buildSnapshot(std::vector<TrackPtr> tracks);  // every track of the table, in any order
    void install(SnapshotPtr snapshot);
    void announce(const IndexSnapshot& snapshot);  // tells the main thread, then goes on tagging
    void queueTagging();
    std::vector<TrackPtr> nextTagBatch();
    void mergeTags(const std::vector<TrackPtr>& batch, const std::vector<TagReader::Result>& results);
    void scheduleCacheSave();
    std::string cachePath() const;
    std::string oldCachePath() const;
    std::vector<TrackPtr> readCache();  // every track read, in the order best for a snapshot
    void loadCache();
    void saveCache();
    void retagNow(const std::string& path);
    void removeUnder(const std::string& volume);
    void restartWatching();
    void watchStarted(int64_t generation);
    void handle(const fswatch::FsBatch& batch);
    void checkWatchCoverage();
    bool recordingTouches() const { return walksPending_ > 0; }
    void onMain(dispatch::Task task);

    std::unique_ptr<dispatch::Queue> ownQueue_;
    dispatch::Queue& q_;
    dispatch::Queue* main_;  // null: whatever dispatch::mainQueue() is when needed
    dispatch::Clock& clock_;
    Spawn walkWorkers_;
    Spawn tagWorkers_;
    std::function<IndexRoots::Scope()> rootsProvider_;
    std::string cacheFolder_;
    std::string supportFolder_;
    ReadTags readTags_;
    std::shared_ptr<fswatch::FsWatcher> watcher_;
    LibraryMaps libraryMaps_;
    IndexStatus& status_;
    std::function<void()> releaseMemory_;

    // Walks and tag batches run on pool threads and come back to q_: they reach the indexer
    // only while it lives. The destructor waits for those inside, later ones find it gone.
    struct Life {
        explicit Life(Indexer* indexer) : self(indexer) {}
        Indexer* enter();  // null once the indexer is going
        void leave();
        void end();
        std::mutex mutex;
        std::condition_variable idle;
        Indexer* self;
        int inside = 0;
    };
    std::shared_ptr<Life> life_;

    // On q_ only.
    TrackTable tracks_;
    IndexRoots::Scope scope_;
    int64_t version_ = 0;
    bool cacheSaveScheduled_ = false;
    bool scanQueued_ = false;
    int64_t scanGeneration_ = 0;
    int64_t scansInFlight_ = 0;
    int64_t walksPending_ = 0;  // walks of the current generation not merged yet
    std::map<std::string, WalkCount> walkCounts_;  // a first scan's walks not merged yet, by root
    TouchedPaths touched_;
    bool tagging_ = false;
    // The tracks scans made, in the order they were made, waiting for their tags. Read in
    // that order, the tracks they replace go back to the system in whole pages, not one
    // here and one there until the last.
    std::deque<TrackPtr> toTag_;
    size_t retaggedSincePublish_ = 0;
    bool tagsUnpublished_ = false;
    std::optional<dispatch::TimePoint> lastTagPublish_;
    int64_t watchGeneration_ = 0;
    bool watchReady_ = false;       // every folder of the roots is watched (or found unwatchable)
    bool scanAwaitsWatch_ = false;  // a full scan starts once it is
    dispatch::RepeatingTimer coverageTimer_;

    std::atomic<dispatch::Duration::rep> nextWalkProgress_{0};  // any thread: when the next report may go

    mutable std::mutex snapshotMutex_;
    SnapshotPtr snapshot_ = IndexSnapshot::empty();
};

}  // namespace cratel
