#include "main/index/Indexer.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "main/core/AppPaths.h"
#include "main/index/FileEvents.h"
#include "main/index/FolderWalk.h"
#include "main/index/IndexCache.h"
#include "main/index/TagReader.h"
#include "platform/dispatch/Group.h"
#include "platform/dispatch/ParallelFor.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/WorkerPool.h"
#include "platform/files/AtomicFile.h"
#include "platform/fswatch/InotifyWatcher.h"

namespace cratel {

namespace {

Indexer::Spawn onPool(dispatch::WorkerPool& (*pool)()) {
    return [pool](dispatch::Task task) { pool().async(std::move(task)); };
}

std::pair<Indexer::TextMapPtr, Indexer::TextMapPtr> noLibraryMaps() { return {}; }

}  // namespace

Indexer::Indexer(Environment env)
    : ownQueue_(env.queue ? nullptr
                          : std::make_unique<dispatch::SerialQueue>("cratel.indexer", dispatch::Priority::Utility)),
      q_(env.queue ? *env.queue : *ownQueue_),
      main_(env.mainQueue),
      clock_(env.clock ? *env.clock : q_.clock()),
      walkWorkers_(env.walkWorkers ? std::move(env.walkWorkers) : onPool(&dispatch::WorkerPool::utility)),
      tagWorkers_(env.tagWorkers ? std::move(env.tagWorkers) : onPool(&dispatch::WorkerPool::background)),
      rootsProvider_(std::move(env.roots)),
      cacheFolder_(!env.cacheFolder.empty() ? std::move(env.cacheFolder) : env.supportFolder),
      supportFolder_(std::move(env.supportFolder)),
      readTags_(env.readTags ? std::move(env.readTags) : TagReader::read),
      watcher_(env.watcher ? std::move(env.watcher) : std::make_shared<fswatch::InotifyWatcher>()),
      libraryMaps_(env.libraryMaps ? std::move(env.libraryMaps) : noLibraryMaps),
      status_(*env.status),
      releaseMemory_(env.releaseMemory ? std::move(env.releaseMemory) : [] { ::malloc_trim(0); }),
      life_(std::make_shared<Life>(this)) {}

void Indexer::setLibraryMaps(LibraryMaps maps) { libraryMaps_ = maps ? std::move(maps) : noLibraryMaps; }

Indexer::~Indexer() {
    watcher_->stop();
    coverageTimer_.stop();
    life_->end();
    // Work running on our own queue uses the members below: let it finish before they go.
    ownQueue_.reset();
}

Indexer* Indexer::Life::enter() {
    std::lock_guard lock(mutex);
    if (self) ++inside;
    return self;
}

void Indexer::Life::leave() {
    std::lock_guard lock(mutex);
    if (--inside == 0) idle.notify_all();
}

void Indexer::Life::end() {
    std::unique_lock lock(mutex);
    self = nullptr;
    idle.wait(lock, [&] { return inside == 0; });
}

// ---- Public operations ----

void Indexer::start() {
    // The cache is read on the search's pool: made from our queue's thread, its threads would
    // keep that thread's nice value, which a process without privileges cannot lower again.
    dispatch::WorkerPool::userInitiated();
    q_.async([this, scope = rootsProvider_()]() mutable {
        scope_ = std::move(scope);
        loadCache();
        restartWatching();
        fullScan();
        coverageTimer_ = dispatch::RepeatingTimer(q_, dispatch::seconds(kCoverageRescanInterval),
                                                  [this] { checkWatchCoverage(); });
    });
}

void Indexer::reloadRoots() {
    q_.async([this, scope = rootsProvider_()]() mutable {
        scope_ = std::move(scope);
        restartWatching();
        queueFullScan();
    });
}

void Indexer::volumeUnmounted(const std::string& volume) {
    q_.async([this, volume] { removeUnder(volume); });
    reloadRoots();
}

SnapshotPtr Indexer::snapshot() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

void Indexer::libraryChanged() {
    q_.async([this] { publish(); });
}

void Indexer::retag(const std::string& path) {
    q_.async([this, path] { retagNow(path); });
}

void Indexer::rescan() {
    q_.async([this] { queueFullScan(); });
}

// ---- Full scans ----

void Indexer::queueFullScan() {
    if (scanQueued_) return;
    scanQueued_ = true;
    q_.asyncAfter(dispatch::seconds(kScanDelay), [this] {
        scanQueued_ = false;
        fullScan();
    });
}

void Indexer::fullScan() {
    // A folder walked before its watch exists could gain a file that neither sees.
    if (!watchReady_) {
        if (!scanAwaitsWatch_) setScanning(+1);
        scanAwaitsWatch_ = true;
        return;
    }
    const int64_t generation = ++scanGeneration_;
    const dispatch::TimePoint started = clock_.now();
    auto scope = std::make_shared<const IndexRoots::Scope>(scope_);
    const auto& roots = scope->roots;

    const size_t before = tracks_.size();
    tracks_.eraseIf([&](const Track& t) {
        return std::none_of(roots.begin(), roots.end(),
                            [&](const std::string& r) { return IndexRoots::isUnder(t.path(), r); });
    });
    if (tracks_.size() != before) publish();

    touched_.clear();
    walksPending_ = static_cast<int64_t>(roots.size());
    // Only a table that starts empty can add what the walks find to its own count.
    const bool firstScan = tracks_.empty();
    walkCounts_.clear();
    dispatch::Group group;
    for (const auto& root : roots) {
        group.enter();
        setScanning(+1);
        WalkCount walkCount = firstScan ? std::make_shared<std::atomic<int64_t>>(0) : nullptr;
        if (walkCount) walkCounts_[root] = walkCount;
        walkWorkers_([life = life_, generation, scope, &root, group, walkCount]() mutable {
            Indexer* self = life->enter();
            if (!self) return;
            const auto foundStep = [self, walkCount, generation] {
                if (walkCount) self->noteFound(*walkCount, generation);
            };
            auto found = std::make_shared<FoundLists>(walkRoot(root, scope->excluded, foundStep));
            self->q_.async([self, generation, scope, &root, group, found]() mutable {
                self->mergeWalk(generation, *scope, root, std::move(*found));
                group.leave();
                self->setScanning(-1);
            });
            life->leave();
        });
    }
    group.notify(q_, [this, generation, started] { completeScan(generation, started); });
}

Indexer::FoundLists Indexer::walkRoot(const std::string& root, const std::set<std::string, std::less<>>& excluded,
                                      const std::function<void()>& foundStep) {
    dispatch::WorkerPool& helpers = dispatch::WorkerPool::utility();
    const unsigned threads = std::min(kWalkThreads, helpers.threadCount());
    FoundLists perWorker(std::max(1u, threads));
    FolderWalk::walk(
        root, excluded,
        [&](size_t worker, const std::string& path, uint8_t format, int64_t size, int64_t mtime) {
            perWorker[worker].add(path, format, size, mtime);
            if (perWorker[worker].size() % kWalkProgressStep == 0) foundStep();
        },
        threads, helpers);
    return perWorker;
}

// Any walking thread. Reports are spaced by the clock, whichever walk asks.
void Indexer::noteFound(std::atomic<int64_t>& found, int64_t generation) {
    found.fetch_add(int64_t{kWalkProgressStep}, std::memory_order_relaxed);
    const auto now = clock_.now().time_since_epoch().count();
    auto due = nextWalkProgress_.load(std::memory_order_relaxed);
    if (now < due || !nextWalkProgress_.compare_exchange_strong(due, now + dispatch::seconds(kWalkProgressInterval).count()))
        return;
    q_.async([this, generation] { reportWalkProgress(generation); });
}

// Merged walks are in the table already; the others count what they found so far.
void Indexer::reportWalkProgress(int64_t generation) {
    if (generation != scanGeneration_ || walkCounts_.empty()) return;
    auto count = static_cast<int64_t>(tracks_.size());
    for (const auto& [root, found] : walkCounts_) count += found->load(std::memory_order_relaxed);
    onMain([this, count] {
        if (count > status_.count.get()) status_.assign(status_.count, count);
    });
}

void Indexer::mergeWalk(int64_t generation, const IndexRoots::Scope& scope, const std::string& root,
                        FoundLists found) {
    if (generation != scanGeneration_) return;  // a newer scan replaced this one
    walkCounts_.erase(root);
    const bool hadTracks = !tracks_.empty();
    // On a few threads while the table stays as it is: tracks for new and changed files, and
    // the slots of the tracks the walk saw. What an event changed while the walk ran is newer
    // than what the walk saw.
    std::vector<uint8_t> seen(hadTracks ? tracks_.bucketCount() : 0);
    std::vector<std::vector<TrackPtr>> made(found.size());
    for (size_t w = 0; w < found.size(); ++w) {
        const FoundFiles& list = found[w];
        made[w].resize(list.size());
        dispatch::forChunks(
            list.size(), 4096,
            [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    const FoundFiles::File& f = list[i];
                    if (touched_.covers(f.path())) continue;
                    const TrackPtr* old = hadTracks ? tracks_.find(f.path()) : nullptr;
                    if (old) std::atomic_ref<uint8_t>(seen[tracks_.slotOf(old)]).store(1, std::memory_order_relaxed);
                    if (old && (*old)->size() == f.size && (*old)->mtime() == f.mtime) continue;
                    made[w][i] = Track::make(f.path(), f.format, f.size, f.mtime);
                }
            },
            kWalkThreads - 1, dispatch::WorkerPool::utility());
        found[w] = FoundFiles();
    }
    const size_t before = tracks_.size();
    if (hadTracks) removeVanished(scope, root, seen);
    std::vector<uint8_t>().swap(seen);
    size_t madeCount = 0;
    for (const auto& list : made) madeCount += list.size() - static_cast<size_t>(std::count(list.begin(), list.end(), nullptr));
    tracks_.reserve(tracks_.size() + madeCount);
    for (auto& list : made) {
        for (auto& track : list) {
            if (!track) continue;
            tracks_.put(track);
            toTag_.push_back(std::move(track));
        }
        std::vector<TrackPtr>().swap(list);
    }
    if (--walksPending_ == 0) touched_.clear();
    // A rescan that found every file as it was leaves the snapshot (and its search keys) as is.
    if (!hadTracks || madeCount > 0 || tracks_.size() != before) publish();
    else queueTagging();
}

// Tracks of this root that the walk did not see (and no event touched) are gone.
void Indexer::removeVanished(const IndexRoots::Scope& scope, const std::string& root, const std::vector<uint8_t>& seen) {
    std::vector<TrackPtr> gone;
    tracks_.forEach([&](const TrackPtr& t) {
        if (seen[tracks_.slotOf(&t)]) return;
        const std::string* owner = IndexRoots::owningRoot(t->path(), scope.roots);
        if (owner && *owner == root && !touched_.covers(t->path())) gone.push_back(t);
    });
    for (const TrackPtr& t : gone) tracks_.erase(t->path());
}

void Indexer::completeScan(int64_t generation, dispatch::TimePoint started) {
    if (generation != scanGeneration_) return;
    saveCache();
    releaseMemory_();
    const double seconds = std::chrono::duration<double>(clock_.now() - started).count();
    onMain([this, seconds] {
        status_.assign(status_.lastScanSeconds, seconds);
        status_.assign(status_.lastScanDate, std::chrono::system_clock::now());
    });
}

void Indexer::setScanning(int64_t change) {
    scansInFlight_ += change;
    const bool scanning = scansInFlight_ > 0;
    onMain([this, scanning] {
        if (status_.scanning.get() != scanning) status_.assign(status_.scanning, scanning);
    });
}

// ---- Publishing and tags ----

// A snapshot that no search holds goes before the next one is built, so a million tracks'
// search keys are never in memory twice; a search that asks meanwhile waits for the new one.
void Indexer::publish() {
    retaggedSincePublish_ = 0;
    std::unique_lock lock(snapshotMutex_);
    if (snapshot_.use_count() != 1) {
        lock.unlock();
        return install(buildSnapshot());
    }
    snapshot_ = IndexSnapshot::empty();
    snapshot_ = buildSnapshot();
    const SnapshotPtr current = snapshot_;
    lock.unlock();
    announce(*current);
}

SnapshotPtr Indexer::buildSnapshot() { return buildSnapshot(tracks_.all()); }

SnapshotPtr Indexer::buildSnapshot(std::vector<TrackPtr> tracks) {
    ++version_;
    static const IndexSnapshot::TextMap none;
    const auto [names, comments] = libraryMaps_();
    return std::make_shared<const IndexSnapshot>(std::move(tracks), version_, names ? *names : none,
                                                 comments ? *comments : none);
}

void Indexer::install(SnapshotPtr snapshot) {
    SnapshotPtr previous;
    {
        std::lock_guard lock(snapshotMutex_);
        previous = std::exchange(snapshot_, snapshot);
    }
    previous.reset();  // a large old snapshot is freed outside the lock
    announce(*snapshot);
}

void Indexer::announce(const IndexSnapshot& snapshot) {
    const auto count = static_cast<int64_t>(snapshot.size());
    const auto formatCounts = snapshot.formatCounts();
    onMain([this, count, formatCounts] {
        status_.assign(status_.count, count);
        status_.assign(status_.formatCounts, formatCounts);
        if (onChange) onChange();
    });
    queueTagging();
}

void Indexer::queueTagging() {
    if (tagging_) return;
    std::vector<TrackPtr> batch = nextTagBatch();
    if (batch.empty()) {
        if (tagsUnpublished_) {
            tagsUnpublished_ = false;
            publish();
            scheduleCacheSave();
            releaseMemory_();
        }
        return;
    }
    tagging_ = true;
    tagWorkers_([life = life_, batch = std::move(batch)]() mutable {
        Indexer* self = life->enter();
        if (!self) return;
        // Two files at a time: this thread and one helper take the next file in turn.
        std::vector<TagReader::Result> results(batch.size());
        dispatch::forChunks(
            batch.size(), 1,
            [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) results[i] = self->readTags_(std::string(batch[i]->path()));
            },
            1, dispatch::WorkerPool::background());
        self->q_.async([self, batch = std::move(batch), results = std::move(results)] {
            self->mergeTags(batch, results);
        });
        life->leave();
    });
}

// The scans' tracks first, skipping those replaced or gone since; then any other untagged one
// (from the cache or a file event).
std::vector<TrackPtr> Indexer::nextTagBatch() {
    std::vector<TrackPtr> batch;
    while (!toTag_.empty() && batch.size() < kBatchSize) {
        TrackPtr track = std::move(toTag_.front());
        toTag_.pop_front();
        const TrackPtr* current = tracks_.find(track->path());
        if (current && *current == track && !track->tagged()) batch.push_back(std::move(track));
    }
    return batch.empty() ? tracks_.untagged(kBatchSize) : batch;
}

void Indexer::mergeTags(const std::vector<TrackPtr>& batch, const std::vector<TagReader::Result>& results) {
    tagging_ = false;
    for (size_t i = 0; i < batch.size(); ++i) {
        const TrackPtr* current = tracks_.find(batch[i]->path());
        if (!current || (*current)->tagged() || (*current)->size() != batch[i]->size() ||
            (*current)->mtime() != batch[i]->mtime())
            continue;  // removed, changed or read again meanwhile
        tracks_.put(Track::make(**current, results[i]));
        ++retaggedSincePublish_;
    }
    tagsUnpublished_ = true;
    const dispatch::TimePoint now = clock_.now();
    const bool manyReplaced = retaggedSincePublish_ >= std::max(kRetaggedBeforePublish, tracks_.size() / kRetaggedShare);
    if (!lastTagPublish_ || now - *lastTagPublish_ > dispatch::seconds(kTagPublishInterval) || manyReplaced) {
        lastTagPublish_ = now;
        tagsUnpublished_ = false;
        publish();
        scheduleCacheSave();
        if (manyReplaced) releaseMemory_();  // the replaced tracks just went
    } else {
        queueTagging();
    }
}

void Indexer::retagNow(const std::string& path) {
    const TrackPtr* current = tracks_.find(path);
    if (!current) return;
    const uint8_t format = (*current)->format();
    const auto [size, mtime] = Track::fileInfo(path);
    const TagReader::Result result = readTags_(path);
    tracks_.put(Track::make(path, format, size, mtime, result.tags, result.quality, result.bpm, result.key));
    publish();
    scheduleCacheSave();
}

void Indexer::removeUnder(const std::string& volume) {
    const size_t removed = tracks_.eraseIf([&](const Track& t) { return IndexRoots::isUnder(t.path(), volume); });
    if (removed == 0) return;
    publish();
    scheduleCacheSave();
}

// ---- Cache ----

void Indexer::scheduleCacheSave() {
    if (cacheSaveScheduled_) return;
    cacheSaveScheduled_ = true;
    q_.asyncAfter(dispatch::seconds(kSaveDelay), [this] {
        cacheSaveScheduled_ = false;
        saveCache();
        releaseMemory_();  // what writing a large index took
    });
}

std::string Indexer::cachePath() const {
    return (cacheFolder_.empty() ? AppPaths::cache() : cacheFolder_) + "/" + IndexCache::kFileName;
}

// Before the cache had a folder of its own it lived with the program's data.
std::string Indexer::oldCachePath() const {
    return (supportFolder_.empty() ? AppPaths::support() : supportFolder_) + "/" + IndexCache::kFileName;
}

// Reads the cache, from its old place the first time: that copy is moved over (or, across
// drives, read, written anew and removed). Temporaries that killed writes left are removed.
std::vector<TrackPtr> Indexer::readCache() {
    const std::string file = cachePath(), old = oldCachePath();
    (void)files::removeStaleTemporaries(file);
    if (old != file) {
        (void)files::removeStaleTemporaries(old);
        const bool hasOld = ::access(old.c_str(), F_OK) == 0;
        if (hasOld && ::access(file.c_str(), F_OK) == 0) {
            ::unlink(old.c_str());  // left by an older version run after the move
        } else if (hasOld) {
            (void)files::makeFolders(file.substr(0, file.rfind('/')));
            if (::rename(old.c_str(), file.c_str()) != 0) {
                if (IndexCache::load(old, tracks_) && IndexCache::save(tracks_, file)) ::unlink(old.c_str());
                return tracks_.all();
            }
        }
    }
    std::vector<TrackPtr> read;
    (void)IndexCache::load(file, tracks_, &read);
    return read;
}

// The first search waits for the cache to be read and its snapshot built: that runs at a
// search's priority, since on a busy machine the indexer's own queue gets little time.
// This queue waits meanwhile and nothing else touches the table.
void Indexer::loadCache() {
    SnapshotPtr first;
    dispatch::Group loaded;
    loaded.enter();
    dispatch::WorkerPool::userInitiated().async([&] {
        first = buildSnapshot(readCache());
        loaded.leave();
    });
    loaded.wait();
    install(std::move(first));
}

void Indexer::saveCache() { (void)IndexCache::save(tracks_, cachePath()); }

// ---- Watching ----

void Indexer::restartWatching() {
    watcher_->stop();
    const int64_t generation = ++watchGeneration_;
    fswatch::FsWatcher::Options options;
    for (const auto& root : scope_.roots) {
        struct stat st {};
        if (::stat(root.c_str(), &st) == 0) options.roots.push_back(root);
    }
    if (options.roots.empty()) {
        watchStarted(generation);  // nothing to wait for
        return;
    }
    watchReady_ = false;
    auto scope = std::make_shared<const IndexRoots::Scope>(scope_);
    options.enterFolder = [scope](const std::string& folder) { return FileEvents::isWanted(folder, true, *scope); };
    options.deliverOn = &q_;
    options.onBatch = [this, generation](fswatch::FsBatch batch) {
        if (generation == watchGeneration_) handle(batch);
    };
    options.onReady = [this, generation] { watchStarted(generation); };
    watcher_->start(std::move(options));
}

void Indexer::watchStarted(int64_t generation) {
    if (generation != watchGeneration_) return;
    watchReady_ = true;
    if (!scanAwaitsWatch_) return;
    scanAwaitsWatch_ = false;
    fullScan();
    setScanning(-1);
}

void Indexer::handle(const fswatch::FsBatch& batch) {
    const FileEvents::Outcome outcome =
        FileEvents::apply(batch, tracks_, scope_, recordingTouches() ? &touched_ : nullptr);
    if (outcome.lostEvents) queueFullScan();
    if (!outcome.changed) return;
    publish();
    scheduleCacheSave();
}

void Indexer::checkWatchCoverage() {
    if (watcher_->isPartial()) queueFullScan();
}

void Indexer::onMain(dispatch::Task task) { (main_ ? *main_ : dispatch::mainQueue()).async(std::move(task)); }

}  // namespace cratel
