#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

// The real watcher, started only when the test says: the walk may read the folders first.
class LateWatcher final : public fswatch::FsWatcher {
public:
    void start(Options options) override { held_ = std::move(options); }
    void stop() override { real.stop(); }
    bool isPartial() const override { return real.isPartial(); }
    void startNow() { real.start(std::move(*held_)); }

    fswatch::InotifyWatcher real;

private:
    std::optional<Options> held_;
};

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

// A file made in a folder before the folder is watched is found once the watch is in place.
TEST(IndexerLive, FindsFilesMadeBeforeTheWatchWasInPlace) {
    IndexerHarness h;
    auto watcher = std::make_shared<LateWatcher>();
    h.realWatcher = watcher;
    const std::string old = h.file("Crate/Old.mp3", "old");
    h.make().start();
    h.pump();
    const std::string early = h.file("Crate/Early.mp3", "early");
    watcher->startNow();
    EXPECT_TRUE(pumpUntil(h, [&] { return h.track(old) && h.track(early); }));
    const std::string later = h.file("Crate/Later.mp3", "later");
    EXPECT_TRUE(pumpUntil(h, [&] { return h.track(later) != nullptr; }));
}
