/*
 * Walks small temporary trees and checks which files are reported, with what format, size and
 * time. A helper gathers the reports of the one-thread walk in a map, and most tests compare the
 * names below the root with the expected set. The form that shares the work among threads is held
 * to the same result, and must not call its visitor once it has returned. The rules for names are
 * also tested directly, without a tree.
 */
#include "main/index/FolderWalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "main/index/Track.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::TempDir;

namespace {

// What the visitor is told about a file besides its path; the defaulted comparison lets a test
// check all of it at once.
struct Seen {
    uint8_t format;
    int64_t size;
    int64_t mtime;
    bool operator==(const Seen&) const = default;
};

std::map<std::string, Seen> walk(const std::string& root, const std::set<std::string, std::less<>>& excluded = {}) {
    std::map<std::string, Seen> out;
    FolderWalk::walk(root, excluded, [&](const std::string& path, uint8_t format, int64_t size, int64_t mtime) {
        // A plain map would hide a file reported twice, so the failed insert is what reveals it.
        EXPECT_TRUE(out.emplace(path, Seen{format, size, mtime}).second) << "reported twice: " << path;
    });
    return out;
}

std::set<std::string> names(const std::map<std::string, Seen>& seen, const std::string& root) {
    std::set<std::string> out;
    // Cuts off the root and the slash after it, so the root must be passed without a trailing
    // slash.
    for (const auto& [path, s] : seen) out.insert(path.substr(root.size() + 1));
    return out;
}

}  // namespace

TEST(FolderWalk, ReportsAudioFilesByTheirExtensionInAnyCase) {
    TempDir dir;
    for (const char* name : {"Song.MP3", "x.WV", "deep/er/Mix.flac", "Clip.m4v", ".song.mp3", "song.", "songmp3",
                             "a.mp3x", "Long.abcdef", "ab", "notes.txt", "Tune.Aiff"}) {
        // Five bytes each, the size expected for Song.MP3 below.
        dir.write(std::string("root/") + name, "12345");
    }
    const std::string root = dir.path() + "/root";
    const auto seen = walk(root);
    EXPECT_EQ(names(seen, root),
              (std::set<std::string>{"Song.MP3", "x.WV", "deep/er/Mix.flac", "Clip.m4v", "Tune.Aiff"}));
    // The expected time is read through Track::fileInfo, so the walk must agree with it: a
    // difference would make unchanged files look modified when the two are compared.
    const auto [size, mtime] = Track::fileInfo(root + "/Song.MP3");
    EXPECT_EQ(seen.at(root + "/Song.MP3"), (Seen{0, 5, mtime}));
    EXPECT_EQ(seen.at(root + "/x.WV").format, 11);  // APE / WavPack
    EXPECT_EQ(seen.at(root + "/Tune.Aiff").format, 2);
}

TEST(FolderWalk, NeverEntersHiddenExcludedSkippedOrPackageFolders) {
    TempDir dir;
    const std::string root = dir.path() + "/root";
    // Skipped names count at any depth but in exact case, so Node_Modules is entered while
    // node_modules is not. Package extensions count in any case, such as LOGICX and KEXT. An
    // excluded path covers that folder and not names that merely begin alike, so Private2 is
    // entered, and a dot in a name like "v1.2 edits" does not make it a package.
    for (const char* name : {"a/node_modules/x.mp3", "node_modules/x.mp3", "Backup.app/x.mp3", "b/Mix.LOGICX/x.mp3",
                             ".hidden/x.mp3", "Private/x.mp3", "c/_Serato_/x.mp3", "PIONEER/x.mp3",
                             "Tool.KEXT/x.mp3", "Node_Modules/x.mp3", "caches/x.mp3", "Private2/x.mp3",
                             "v1.2 edits/x.mp3"}) {
        dir.write(std::string("root/") + name, "");
    }
    // The second excluded path lies outside the root and must have no effect.
    const auto seen = walk(root, {root + "/Private", "/elsewhere/not/below/the/root"});
    EXPECT_EQ(names(seen, root),
              (std::set<std::string>{"Node_Modules/x.mp3", "caches/x.mp3", "Private2/x.mp3", "v1.2 edits/x.mp3"}));
}

TEST(FolderWalk, TheRootItselfIsNeverTested) {
    TempDir dir;
    dir.write("Caches/.hidden.app/x.mp3", "");
    // This root is hidden, has a package extension and is on the excluded list as well, and is
    // still walked: the rules start with what lies below it.
    const std::string root = dir.path() + "/Caches/.hidden.app";
    EXPECT_EQ(names(walk(root, {root}), root), std::set<std::string>{"x.mp3"});
    // A missing root gives an empty result and no error.
    EXPECT_TRUE(walk(dir.path() + "/missing").empty());
}

TEST(FolderWalk, FollowsALinkedRootButNoLinkBelowIt) {
    TempDir dir;
    dir.write("real/Song.mp3", "1234");
    dir.write("outside/Hidden Gem.mp3", "");
    namespace fs = std::filesystem;
    fs::create_directory_symlink(dir.path() + "/real", dir.path() + "/linked");
    // The song behind this link must not turn up: entering linked folders could report files twice
    // or go round in circles.
    fs::create_directory_symlink(dir.path() + "/outside", dir.path() + "/real/Folder Link");
    fs::create_symlink(dir.path() + "/real/Song.mp3", dir.path() + "/real/Alias.mp3");

    const std::string root = dir.path() + "/linked";
    const auto seen = walk(root);
    // Paths are reported below the root as it was given, through the link, and not under the real
    // folder's name.
    EXPECT_EQ(names(seen, root), (std::set<std::string>{"Song.mp3", "Alias.mp3"}));
    EXPECT_EQ(seen.at(root + "/Alias.mp3").size, 4) << "a link reports its target";
}

// Neither a FIFO, a link to one or to a folder, nor a link that leads nowhere (its target
// is gone, or it points at itself) is an audio file.
TEST(FolderWalk, OnlyLinksThatLeadToARegularFileAreFiles) {
    TempDir dir;
    dir.write("root/Song.mp3", "");
    const std::string root = dir.path() + "/root";
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo((root + "/Radio.mp3").c_str(), 0644), 0);
    fs::create_symlink(root + "/Radio.mp3", root + "/Radio Link.mp3");
    // Named like a track but leading to a folder, so the target's type has to be looked at, not
    // just the name.
    fs::create_directory_symlink(dir.path(), root + "/Folder.mp3");
    fs::create_symlink(root + "/gone.wav", root + "/Dangling.mp3");
    fs::create_symlink(root + "/Loop.mp3", root + "/Loop.mp3");
    // Relative targets are resolved from the folder of the link, so these two point at each other
    // and lead to no file.
    fs::create_symlink("Ping.flac", root + "/Pong.flac");
    fs::create_symlink("Pong.flac", root + "/Ping.flac");
    EXPECT_EQ(names(walk(root), root), std::set<std::string>{"Song.mp3"});
}

// Files the kernel makes up look regular but are not audio: a link named like a track that
// leads into /proc or /sys is left out, one that leads to a real file is a track.
TEST(FolderWalk, LinksIntoPseudoFileSystemsAreNotFiles) {
    TempDir dir;
    dir.write("elsewhere/Real.mp3", "audio");
    const std::string root = dir.path() + "/root";
    namespace fs = std::filesystem;
    // Made explicitly, since the only file written so far lies outside the root.
    fs::create_directories(root);
    fs::create_symlink("/proc/self/status", root + "/Status.mp3");
    fs::create_symlink("/proc/cpuinfo", root + "/Cpu.flac");
    // Not every kernel offers this file. Without the check the link could dangle, and would then
    // be left out for a different reason than the one tested.
    if (fs::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        fs::create_symlink("/sys/kernel/mm/transparent_hugepage/enabled", root + "/Sys.wav");
    // A target outside the root is fine as long as it is a real file, and the link's own path is
    // the one reported.
    fs::create_symlink(dir.path() + "/elsewhere/Real.mp3", root + "/Linked.mp3");
    EXPECT_EQ(names(walk(root), root), std::set<std::string>{"Linked.mp3"});
}

TEST(FolderWalk, NameRules) {
    EXPECT_EQ(FolderWalk::audioFormat("Song.mp3"), 0);
    EXPECT_EQ(FolderWalk::audioFormat("a.WAVE"), 1);
    // Nothing but an extension: with no name before the dot it is a hidden file and not a track.
    EXPECT_EQ(FolderWalk::audioFormat(".mp3"), std::nullopt);
    EXPECT_EQ(FolderWalk::audioFormat("x.mp"), std::nullopt);
    EXPECT_EQ(FolderWalk::audioFormat("song.mp3.part"), std::nullopt);
    EXPECT_TRUE(FolderWalk::skipsFolderName("Backup.App"));
    EXPECT_TRUE(FolderWalk::skipsFolderName("Drivers.\u212Aext")) << "KELVIN SIGN lower-cases to k";
    EXPECT_FALSE(FolderWalk::skipsFolderName("Mix.apps"));
    // Differs from the skipped name in case alone, and those names are compared exactly.
    EXPECT_FALSE(FolderWalk::skipsFolderName("System Volume information"));
    EXPECT_EQ(FolderWalk::pathFormat("/a/b.c/Track.FLAC"), 3);
    // Looks at the last part of the path, so the extension of a folder does not lend a format to
    // the file in it.
    EXPECT_EQ(FolderWalk::pathFormat("/a/b.mp3/Track"), std::nullopt);
}

TEST(FolderWalk, SharedOutAmongThreadsItFindsTheSameFilesOnce) {
    TempDir dir;
    // Twenty folders of five give 100 tracks. Each innermost folder also has a hidden one that
    // must stay closed whichever thread gets there.
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 5; ++b) {
            dir.write("root/A" + std::to_string(a) + "/B" + std::to_string(b) + "/t.mp3", "");
            dir.write("root/A" + std::to_string(a) + "/B" + std::to_string(b) + "/.x/hidden.mp3", "");
        }
    }
    dir.write("root/Private/p.mp3", "");
    const std::string root = dir.path() + "/root";
    const std::set<std::string, std::less<>> excluded = {root + "/Private"};
    // One list for each worker number, so the threads write without a lock. The at() call throws
    // if a number reaches 4, the count of workers asked for.
    std::vector<std::vector<std::string>> perWorker(4);
    FolderWalk::walk(
        root, excluded,
        [&](size_t w, const std::string& path, uint8_t, int64_t, int64_t) { perWorker.at(w).push_back(path); }, 4,
        dispatch::WorkerPool::utility());
    std::map<std::string, Seen> seen;
    // Read without a lock, which relies on the walk returning only after its last visit is over.
    for (const auto& list : perWorker) {
        for (const auto& p : list) EXPECT_TRUE(seen.emplace(p, Seen{}).second) << "twice: " << p;
    }
    EXPECT_EQ(seen.size(), 100u);
    // The walk on one thread serves as the reference. The Seen values in the merged map are blank,
    // so names are compared and nothing else.
    auto sequential = walk(root, excluded);
    EXPECT_EQ(names(seen, root), names(sequential, root));
}

// A helper that only starts after the walk is over must not report anything: the
// visitor it would call is gone by then.
TEST(FolderWalk, AHelperThatStartsLateDoesNothing) {
    TempDir dir;
    for (int i = 0; i < 10; ++i) dir.write("root/F" + std::to_string(i) + "/t.mp3", "");
    dispatch::WorkerPool pool(dispatch::Priority::Default, 1);
    std::mutex gate;
    // Taken before the job below is queued, so that job blocks until the walk is over and its
    // result has been checked.
    std::unique_lock hold(gate);
    pool.async([&] { std::lock_guard wait(gate); });  // keeps the only helper thread busy
    std::atomic<int> late{0};
    std::atomic<bool> over{false};
    size_t count = 0;
    // Asks for three workers, but the pool's one thread is blocked, so the helpers stay queued.
    // The walk has to finish on the calling thread and return without waiting for them; otherwise
    // this test would hang.
    FolderWalk::walk(
        dir.path() + "/root", {},
        [&](size_t w, const std::string&, uint8_t, int64_t, int64_t) {
            // A report made after the walk returned shows up here. The counter is atomic because
            // such a report would come from the pool's thread.
            if (over) ++late;
            // Worker 0 is the caller itself, so this count needs no atomic.
            if (w == 0) ++count;
        },
        3, pool);
    over = true;
    EXPECT_EQ(count, 10u) << "the caller did all the work itself";
    // Frees the pool's thread, and only now can the queued helpers start, with the walk long over.
    hold.unlock();
    std::promise<void> drained;
    pool.async([&] { drained.set_value(); });  // after the late helpers, on the only thread
    // The single thread takes its jobs in order, so once this one has run the helpers are done and
    // the count of late reports is final.
    drained.get_future().wait();
    EXPECT_EQ(late.load(), 0);
}
