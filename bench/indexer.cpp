// Indexer figures on generated DJ trees of 250,000 and 1,000,000 empty files, each against
// `find -type f` on the same tree in the same run: the first full scan (also with the inotify
// watch that the program's first scan waits for), a rescan, resident memory with the index
// settled and the whole process's peak (VmHWM) during the first index, and the time until the cache of a restart is
// searchable, beside what reading the cache alone takes. A smaller tree of MP3 files with
// typical tags gives the memory per track with tag text.
//
//   bench_indexer [base folder] [250k|1m|tags ...]
//     base: default $TMPDIR or /tmp, + "/cratel-bench-tree"; trees are kept for re-runs.
//
// Every measurement runs in a child process of its own (this program again), so memory
// figures start from a clean process: "per track" is (resident - resident before start) / tracks.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTree.h"
#include "main/index/FolderWalk.h"
#include "main/index/IndexCache.h"
#include "main/index/Indexer.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/AtomicFile.h"
#include "platform/fswatch/InotifyWatcher.h"

using namespace cratel;
using namespace cratel::bench;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// VmRSS or VmHWM of this process, in bytes.
long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1) * 1024;
    }
    return 0;
}
long resident() { return statusBytes("VmRSS"); }
double processorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + v.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
long peakResident() { return statusBytes("VmHWM"); }

// ---- Trees ----

void put32(std::string& out, uint32_t v, bool syncsafe) {
    if (syncsafe) v = (v & 0x7F) | ((v & 0x3F80) << 1) | ((v & 0x1FC000) << 2) | ((v & 0xFE00000) << 3);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void textFrame(std::string& tag, const char* id, const std::string& text) {
    tag += id;
    put32(tag, static_cast<uint32_t>(text.size() + 1), false);
    tag += std::string("\0\0\0", 3);  // flags, then encoding ISO-8859-1
    tag += text;
}

// An ID3v2.3 tag as DJ files carry it (title, artist, album, genre, year, tempo, key, label,
// comment), then one 320 kbit/s MPEG frame.
void writeTaggedMp3(int fd, int artist, int n, int album) {
    std::string frames;
    textFrame(frames, "TIT2", "Title " + std::to_string(n) + " (Extended Mix)");
    textFrame(frames, "TPE1", "Artist " + std::to_string(artist) + " feat. Singer " + std::to_string(n % 97));
    textFrame(frames, "TALB", "Album " + std::to_string(album) + " Sessions");
    textFrame(frames, "TCON", n % 2 ? "Deep House" : "Tech House");
    textFrame(frames, "TYER", "2024");
    textFrame(frames, "TBPM", std::to_string(118 + n % 12));
    textFrame(frames, "TKEY", std::to_string(1 + n % 12) + "A");
    textFrame(frames, "TPUB", "Label " + std::to_string(n % 300) + " Records");
    std::string comment = std::string("eng\0", 4) + "Purchased at a store";
    frames += "COMM";
    put32(frames, static_cast<uint32_t>(comment.size() + 1), false);
    frames += std::string("\0\0\0", 3) + comment;
    std::string file = "ID3";
    file += std::string("\x03\x00\x00", 3);
    put32(file, static_cast<uint32_t>(frames.size()), true);
    file += frames;
    std::string frame(1044, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\xE0', frame[3] = '\x00';  // MPEG-1 layer III 320k 44.1k
    file += frame;
    if (::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) std::printf("short write\n");
}

double timeFind(const std::string& root) {
    const auto t = Clock::now();
    const std::string command = "find '" + root + "' -type f > /dev/null";
    if (std::system(command.c_str()) != 0) std::printf("find failed\n");
    return since(t);
}

// ---- Children: one indexer each ----

// Watches nothing, ready at once: the scans alone.
class NoWatcher final : public fswatch::FsWatcher {
    void start(Options options) override { options.deliverOn->async(options.onReady); }
    void stop() override {}
    bool isPartial() const override { return false; }
};

// An indexer on its own queues over one root, as the program runs it, less watching.
class BenchIndexer {
public:
    BenchIndexer(const std::string& root, const std::string& support, bool readTags, bool watch = false)
        : main_("bench.main") {
        Indexer::Environment env;
        env.mainQueue = &main_;
        env.roots = [root] { return IndexRoots::Scope{{root}, {}}; };
        env.supportFolder = support;
        if (!readTags) {
            env.readTags = [](const std::string&) { return TagReader::Result{}; };
            env.tagWorkers = [](dispatch::Task) {};  // tag reading is not part of a scan
        }
        env.watcher = watch ? std::shared_ptr<fswatch::FsWatcher>(std::make_shared<fswatch::InotifyWatcher>())
                            : std::make_shared<NoWatcher>();
        env.status = &status_;
        sub_ = status_.lastScanDate.subscribeChanges([this](const auto&) {
            std::lock_guard lock(mutex_);
            ++scans_;
            done_.notify_all();
        });
        countSub_ = status_.count.subscribeChanges([this](int64_t count) {
            std::lock_guard lock(mutex_);
            count_ = count;
            done_.notify_all();
        });
        indexer_ = std::make_unique<Indexer>(std::move(env));
    }

    void start() {
        main_.sync([this] { indexer_->start(); });
    }
    void waitForScans(int n) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return scans_ >= n; });
    }
    void waitForCount(int64_t n) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return count_ >= n; });
    }
    double lastScanSeconds() {
        double s = 0;
        main_.sync([&] { s = status_.lastScanSeconds.get(); });
        return s;
    }
    Indexer& indexer() { return *indexer_; }

private:
    dispatch::SerialQueue main_;
    IndexStatus status_;
    std::mutex mutex_;
    std::condition_variable done_;
    int scans_ = 0;
    int64_t count_ = 0;
    Subscription sub_;
    Subscription countSub_;
    std::unique_ptr<Indexer> indexer_;
};

// Waits until `ready` holds, then lets a few more seconds of background work and the
// memory release that follows a scan or the last tag batch settle.
template <typename Ready>
void settle(Ready ready) {
    while (!ready()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

// First scan with no cache, then a rescan of the unchanged tree.
void childScan(const std::string& root, const std::string& support) {
    ::unlink((support + "/" + IndexCache::kFileName).c_str());
    BenchIndexer b(root, support, false);
    ::malloc_trim(0);
    const long base = resident();
    const auto t = Clock::now();
    b.start();
    b.waitForScans(1);
    const double first = since(t);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long settled = resident();
    // The whole process's peak over its life so far: the scan, the cache save and the release after.
    const long peak = peakResident();
    if (std::getenv("BENCH_MALLOC_STATS")) ::malloc_stats();
    const size_t count = b.indexer().snapshot()->size();
    b.indexer().rescan();
    b.waitForScans(2);
    std::printf("%zu %.4f %.4f %ld %ld %ld\n", count, first, b.lastScanSeconds(), base, settled, peak);
}

// The first scan as the program runs it: it waits until inotify watches every folder.
void childWatchedScan(const std::string& root, const std::string& support) {
    ::unlink((support + "/" + IndexCache::kFileName).c_str());
    BenchIndexer b(root, support, false, true);
    const auto t = Clock::now();
    b.start();
    b.waitForScans(1);
    std::printf("%.4f\n", since(t));
}

// A restart: from start() until the cached tracks are searchable, and the processor time
// it took (less affected by other work on the machine than the time on the clock).
void childLoad(const std::string& root, const std::string& support, size_t expected) {
    BenchIndexer b(root, support, false);
    ::malloc_trim(0);
    const long base = resident();
    const double cpu = processorSeconds();
    const auto t = Clock::now();
    b.start();
    b.waitForCount(static_cast<int64_t>(expected));
    const double ready = since(t);
    std::printf("%.4f %ld %.4f\n", ready, resident() - base, processorSeconds() - cpu);
    b.waitForScans(1);
}

// What no restart can go below: reading the cache on every core, and the same with the one
// heap block each line needs at least (a track holding its path) made and kept.
void childFloor(const std::string& support) {
    const std::string file = support + "/" + IndexCache::kFileName;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    const auto size = static_cast<size_t>(st.st_size);
    constexpr size_t piece = IndexCache::kBytesPerPiece;
    const size_t pieces = (size + piece - 1) / piece;
    const auto pass = [&](bool allocate) {
        std::atomic<size_t> next{0};
        std::vector<std::vector<std::unique_ptr<char[]>>> kept(pieces);
        std::vector<std::thread> threads;
        const auto t = Clock::now();
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            threads.emplace_back([&] {
                std::string buffer(piece, '\0');
                for (size_t p = next++; p < pieces; p = next++) {
                    const ssize_t n = ::pread(fd, buffer.data(), piece, static_cast<off_t>(p * piece));
                    const std::string_view bytes(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
                    for (size_t at = 0; at < bytes.size();) {
                        const size_t end = std::min(bytes.find('\n', at), bytes.size());
                        const std::string_view line = bytes.substr(at, end - at);
                        const size_t path = line.find('\t', line.find('\t') + 1);  // the bench trees' lines have 3 fields
                        if (allocate && path != std::string_view::npos) {
                            const std::string_view name = line.substr(path + 1);
                            auto& track = kept[p].emplace_back(new char[sizeof(Track) + name.size() + 1]);
                            std::memcpy(track.get() + sizeof(Track), name.data(), name.size());
                        }
                        at = end + 1;
                    }
                }
            });
        }
        for (auto& thread : threads) thread.join();
        return since(t);
    };
    const double read = pass(false);
    std::printf("%.4f %.4f\n", read, pass(true));
    ::close(fd);
}

// Every file's tags read: the memory per track with tag text.
void childTags(const std::string& root, const std::string& support) {
    ::unlink((support + "/" + IndexCache::kFileName).c_str());
    BenchIndexer b(root, support, true);
    ::malloc_trim(0);
    const long base = resident();
    b.start();
    b.waitForScans(1);
    const long untagged = resident() - base;
    settle([&] {
        const SnapshotPtr s = b.indexer().snapshot();
        return std::all_of(s->tracks().begin(), s->tracks().end(), [](const TrackPtr& t) { return t->tagged(); });
    });
    const SnapshotPtr s = b.indexer().snapshot();
    size_t tagBytes = 0;
    for (const auto& t : s->tracks()) tagBytes += t->tagKey().size();
    std::printf("%zu %ld %ld %zu\n", s->size(), untagged, resident() - base, tagBytes);
}

int child(char** argv) {
    const std::string mode = argv[2], root = argv[3], support = argv[4];
    files::makeFolders(support);
    if (mode == "scan") childScan(root, support);
    else if (mode == "watched") childWatchedScan(root, support);
    else if (mode == "load") childLoad(root, support, std::stoul(argv[5]));
    else if (mode == "floor") childFloor(support);
    else if (mode == "tags") childTags(root, support);
    std::fflush(stdout);
    std::_Exit(0);  // the indexer's queues may still hold work; the figures are out
}

std::string self() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "bench_indexer";
}

std::vector<double> runChild(const std::string& args) {
    static const std::string program = self();
    const std::string command = "'" + program + "' --child " + args;
    FILE* p = ::popen(command.c_str(), "r");
    std::vector<double> values;
    if (!p) return values;
    char line[512];
    std::string out;
    while (std::fgets(line, sizeof line, p)) out += line;
    ::pclose(p);
    std::istringstream in(out);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// ---- Report ----

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void benchTree(const std::string& base, const char* label, const TreeShape& shape, int runs) {
    const std::string root = base + "/" + label + "/Music";
    const std::string support = base + "/" + label + "/support";
    makeTree(root, shape, nullptr);
    timeFind(root);  // warm the file-system caches
    std::vector<double> find, first, watched, rescan, settled, peak, wholeRatio, load, loadMemory, loadCpu, floorRead, floorMade;
    size_t count = 0;
    for (int i = 0; i < runs; ++i) {
        find.push_back(timeFind(root));
        const auto scan = runChild("scan '" + root + "' '" + support + "'");
        if (scan.size() < 6) {
            std::printf("scan child failed\n");
            return;
        }
        count = static_cast<size_t>(scan[0]);
        first.push_back(scan[1]);
        rescan.push_back(scan[2]);
        settled.push_back((scan[4] - scan[3]) / count);
        peak.push_back((scan[5] - scan[3]) / count);
        wholeRatio.push_back(scan[5] / scan[4]);
        const auto watchedScan = runChild("watched '" + root + "' '" + support + "'");
        if (!watchedScan.empty()) watched.push_back(watchedScan[0]);
        const auto loaded = runChild("load '" + root + "' '" + support + "' " + std::to_string(count));
        if (loaded.size() >= 2) {
            load.push_back(loaded[0]);
            loadMemory.push_back(loaded[1] / count);
        }
        if (loaded.size() >= 3) loadCpu.push_back(loaded[2]);
        const auto floor = runChild("floor '" + root + "' '" + support + "'");
        if (floor.size() >= 2) {
            floorRead.push_back(floor[0]);
            floorMade.push_back(floor[1]);
        }
    }
    const double f = median(find);
    std::printf("\n%s: %zu tracks (median of %d runs, each beside its own find)\n", label, count, runs);
    std::printf("  find -type f:               %7.3f s\n", f);
    std::printf("  first full scan:            %7.3f s  %5.2f x find  (walk, merge, publish, cache save)\n",
                median(first), median(first) / f);
    std::printf("  first scan, watched:        %7.3f s  %5.2f x find  (inotify watches every folder first)\n",
                median(watched), median(watched) / f);
    std::printf("  rescan, nothing changed:    %7.3f s  %5.2f x find\n", median(rescan), median(rescan) / f);
    std::printf("  resident, index settled:    %7.0f B per track  (%.0f MB)\n", median(settled),
                median(settled) * count / 1e6);
    std::printf("  peak during the first index: %6.0f B per track  %5.2f x settled  (whole process: VmHWM %.2f x VmRSS settled)\n",
                median(peak), median(peak) / median(settled), median(wholeRatio));
    std::printf("  restart: searchable after   %7.3f s  (%.0f B per track resident then, %.2f s of processor time)\n",
                median(load), median(loadMemory), median(loadCpu));
    std::printf("    floor: reading the cache   %7.3f s  (every core; %.3f s with a track's heap block per line)\n",
                median(floorRead), median(floorMade));
}

void benchTags(const std::string& base) {
    const TreeShape shape{50'000, 10, 50, 10};
    const std::string root = base + "/tags/Music";
    const std::string support = base + "/tags/support";
    makeTree(root, shape, writeTaggedMp3);
    const auto v = runChild("tags '" + root + "' '" + support + "'");
    if (v.size() < 4) {
        std::printf("tags child failed\n");
        return;
    }
    std::printf("\ntags: %.0f MP3 files with ID3 tags (%.0f bytes of tag key per track)\n", v[0], v[3] / v[0]);
    std::printf("  resident, before tags read: %7.0f B per track\n", v[1] / v[0]);
    std::printf("  resident, every tag read:   %7.0f B per track\n", v[2] / v[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::strcmp(argv[1], "--child") == 0) return child(argv);
    const std::string base = benchFolder(argc, argv);
    std::vector<std::string> which;
    for (int i = 2; i < argc; ++i) which.push_back(argv[i]);
    const auto wanted = [&](const char* name) {
        return which.empty() || std::find(which.begin(), which.end(), name) != which.end();
    };
    if (wanted("250k")) benchTree(base, "250k", {}, 3);
    if (wanted("1m")) benchTree(base, "1m", {1'000'000, 40, 250, 10}, 3);
    if (wanted("tags")) benchTags(base);
    return 0;
}
