/*
 * Drives a real inotify watcher and checks which events it reports for files and folders that are
 * created, changed, renamed and removed. A test lays out its folders, calls watch(), changes the
 * tree and then waits for the event it expects. Batches are added to the fixture's list only while
 * the queue is pumped on the test's thread, so the list needs no lock. The list is not emptied
 * between waits, so a wait can also be met by an event that arrived earlier.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/dispatch/ManualQueue.h"
#include "platform/fswatch/InotifyWatcher.h"
#include "support/TempDir.h"

using namespace cratel;
using namespace cratel::fswatch;
namespace fs = std::filesystem;

namespace {

// A real watcher over a temporary tree, with a short latency; batches land on a manual
// queue that the test pumps while it waits.
class FsWatchTest : public ::testing::Test {
protected:
    // Starts the watcher and returns when it is ready. Folders must exist beforehand to count as
    // part of the initial tree; what is made afterwards has to be reported as a change.
    void watch(std::vector<std::string> roots, std::function<bool(const std::string&)> enter = nullptr) {
        FsWatcher::Options options;
        options.roots = std::move(roots);
        options.enterFolder = std::move(enter);
        options.deliverOn = &queue;
        options.onBatch = [this](FsBatch batch) { batches.push_back(std::move(batch)); };
        options.onReady = [this] { ++readies; };
        options.latency = dispatch::seconds(0.15);
        watcher.start(std::move(options));
        // Readiness comes through the queue, once; from then on every change is reported.
        for (int i = 0; i < 500 && readies == 0; ++i) {
            // Readiness is seen only by pumping. 500 rounds of 5 ms bound the wait to roughly 2.5
            // seconds.
            queue.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(readies, 1);
        ASSERT_TRUE(watcher.isReady());
    }
    // Pumps until an event for `path` has all of `flags`, or 5 seconds pass.
    bool waitFor(const std::string& path, uint32_t flags) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            queue.runUntilIdle();
            for (const auto& batch : batches) {
                for (const auto& e : batch) {
                    // One event must carry all the wanted bits; further bits do no harm, but bits
                    // spread over two events do not match.
                    if (e.path == path && (e.flags & flags) == flags) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Searches what has arrived and does not pump. To show that an event is absent, first wait for
    // one caused later.
    bool sawPath(const std::string& path) const {
        for (const auto& batch : batches) {
            for (const auto& e : batch) {
                if (e.path == path) return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the watcher goes before the queue it delivers to
    // and the folder it watches.
    cratel::testing::TempDir dir;
    dispatch::ManualQueue queue;
    InotifyWatcher watcher;
    std::vector<FsBatch> batches;
    int readies = 0;
};

}  // namespace

TEST_F(FsWatchTest, ReportsFilesCreatedChangedAndRemoved) {
    const std::string root = dir.path() + "/root";
    fs::create_directories(root + "/Deep/Er");
    watch({root});
    const std::string song = dir.write("root/Deep/Er/Song.mp3", "abc");
    // An empty file is created without any data being written, so only its creation is waited for.
    const std::string other = dir.write("root/Other.mp3", "");
    ASSERT_TRUE(waitFor(song, Flag::itemIsFile | Flag::itemCreated | Flag::itemModified));
    ASSERT_TRUE(waitFor(other, Flag::itemIsFile | Flag::itemCreated));
    size_t songEvents = 0;
    for (const auto& batch : batches) songEvents += std::count_if(batch.begin(), batch.end(), [&](const FsEvent& e) {
        return e.path == song;
    });
    EXPECT_EQ(songEvents, 1u) << "a path's events within the latency are merged";
    // At least one watch each for root, Deep and Er, since inotify does not watch subfolders by
    // itself.
    EXPECT_GE(watcher.watchCount(), 3u);

    fs::remove(song);
    EXPECT_TRUE(waitFor(song, Flag::itemIsFile | Flag::itemRemoved));
}

TEST_F(FsWatchTest, NewAndMovedFoldersAreWatchedUnderTheirNewPath) {
    const std::string root = dir.path() + "/root";
    fs::create_directories(root + "/Old/Inner");
    watch({root});
    // Sub is made right after New, possibly before New has a watch. The watcher then has to find
    // it by looking inside, which Late.mp3 puts to the test.
    fs::create_directories(root + "/New/Sub");
    ASSERT_TRUE(waitFor(root + "/New", Flag::itemIsDir | Flag::itemCreated));
    // The folder's watch was placed before its event was handed on.
    dir.write("root/New/Sub/Late.mp3", "");
    EXPECT_TRUE(waitFor(root + "/New/Sub/Late.mp3", Flag::itemCreated));

    // An inotify watch stays with the folder through a rename, so Inner keeps its watch while its
    // path changes. The watcher must report later events under the new path and no longer under
    // the old.
    fs::rename(root + "/Old", root + "/Renamed");
    ASSERT_TRUE(waitFor(root + "/Old", Flag::itemIsDir | Flag::itemRenamed));
    ASSERT_TRUE(waitFor(root + "/Renamed", Flag::itemIsDir | Flag::itemRenamed));
    dir.write("root/Renamed/Inner/After.mp3", "");
    EXPECT_TRUE(waitFor(root + "/Renamed/Inner/After.mp3", Flag::itemCreated));
    EXPECT_FALSE(sawPath(root + "/Old/Inner/After.mp3"));
}

TEST_F(FsWatchTest, FoldersTheFilterRejectsAreNotWatched) {
    const std::string root = dir.path() + "/root";
    // One rejected folder exists before the start and .later is made afterwards, so the filter is
    // tested both on the first scan and on new folders.
    fs::create_directories(root + "/.hidden");
    watch({root}, [](const std::string& folder) { return folder.find("/.") == std::string::npos; });
    dir.write("root/.hidden/Secret.mp3", "");
    fs::create_directories(root + "/.later");
    dir.write("root/.later/Secret.mp3", "");
    // Written last, as a marker in time: once its event is in, events for the earlier files should
    // have come too, and their absence means something.
    const std::string marker = dir.write("root/Marker.mp3", "");
    ASSERT_TRUE(waitFor(marker, Flag::itemCreated));
    EXPECT_FALSE(sawPath(root + "/.hidden/Secret.mp3"));
    EXPECT_FALSE(sawPath(root + "/.later/Secret.mp3"));
    EXPECT_TRUE(sawPath(root + "/.later")) << "the folder's own event still comes";
}

TEST_F(FsWatchTest, ALinkedRootIsFollowedAndARemovedRootReported) {
    fs::create_directories(dir.path() + "/real");
    const std::string link = dir.path() + "/link";
    fs::create_directory_symlink(dir.path() + "/real", link);
    const std::string plain = dir.path() + "/plain";
    fs::create_directories(plain);
    watch({link, plain});
    dir.write("real/Song.mp3", "");
    // The event is named through the link, as the root was given, although the file was written
    // under "real".
    EXPECT_TRUE(waitFor(link + "/Song.mp3", Flag::itemCreated));

    fs::remove_all(plain);
    EXPECT_TRUE(waitFor(plain, Flag::itemIsDir | Flag::itemRemoved));
    watcher.stop();
    EXPECT_FALSE(watcher.isPartial());
}
