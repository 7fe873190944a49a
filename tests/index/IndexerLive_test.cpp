#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/fswatch/InotifyWatcher.h"
#include "tests/index/IndexerHarness.h"

using namespace cratel;
using namespace cratel::testing;

namespace {

// Pumps the queues in real time until `done` holds or 10 seconds pass.
bool pumpUntil(IndexerHarness& h, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        h.pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// The whole path: inotify, the one-second batching, the handler on the indexer's queue,
// the publish and the tag batch.
TEST(IndexerLive, FollowsTheDiskThroughInotify) {
    IndexerHarness h;
    auto watcher = std::make_shared<fswatch::InotifyWatcher>();
    h.realWatcher = watcher;
    const std::string old = h.file("Crate/Old.mp3", "old");
    h.make().start();
    h.pump();
    ASSERT_TRUE(pumpUntil(h, [&] { return watcher->isReady(); }));
    ASSERT_TRUE(h.track(old));

    const std::string added = h.file("Crate/New Album/01 Added.flac", "new");
    std::filesystem::remove(old);
    std::filesystem::create_directories(h.root + "/.hidden");
    h.file(".hidden/Secret.mp3", "");
    ASSERT_TRUE(pumpUntil(h, [&] { return h.track(added) && h.track(added)->tagged() && !h.track(old); }));
    EXPECT_EQ(h.paths(), std::set<std::string>{added});
    h.advance(Indexer::kSaveDelay);
    EXPECT_NE(h.cacheText().find(added), std::string::npos);
}
