#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "main/index/Fold.h"
#include "main/index/SearchKeys.h"

#include "tests/index/IndexerHarness.h"

using namespace cratel;
using namespace cratel::testing;

namespace {

size_t taggedCount(const IndexerHarness& h) {
    size_t n = 0;
    for (const auto& t : h.snapshot()->tracks()) n += t->tagged() ? 1 : 0;
    return n;
}

// Starts on a tree of `files` new files and runs everything except the tag batches.
void scanWithoutTagging(IndexerHarness& h, int files) {
    for (int i = 0; i < files; ++i) h.file("Track " + std::to_string(i) + ".mp3");
    h.make().start();
    h.q.runUntilIdle();
    h.walkers.runUntilIdle();
    h.q.runUntilIdle();
    h.main.runUntilIdle();
}

// Runs the pending batch and merges its results; returns how many files it read.
size_t runBatch(IndexerHarness& h) {
    const size_t before = h.readsSoFar().size();
    h.taggers.runUntilIdle();
    h.q.runUntilIdle();
    return h.readsSoFar().size() - before;
}

}  // namespace

TEST(IndexerTagging, BatchesAreReadInTurnAndPublishedAtMostEveryFiveSeconds) {
    IndexerHarness h;
    scanWithoutTagging(h, 1000);
    ASSERT_EQ(h.snapshot()->size(), 1000u);
    const int releasesAfterScan = h.releases;

    EXPECT_EQ(runBatch(h), 256u);
    const int64_t firstTagPublish = h.snapshot()->version();
    EXPECT_EQ(taggedCount(h), 256u) << "the first results are published at once";

    EXPECT_EQ(runBatch(h), 256u);
    EXPECT_EQ(runBatch(h), 256u);
    EXPECT_EQ(h.snapshot()->version(), firstTagPublish) << "within five seconds of the last tag publish";
    EXPECT_EQ(runBatch(h), 232u);

    // The last batch came within the five seconds: the search for a next batch finds none
    // and makes the final publish, asks for a save and returns memory.
    EXPECT_EQ(h.snapshot()->version(), firstTagPublish + 1);
    EXPECT_EQ(taggedCount(h), 1000u);
    EXPECT_EQ(h.releases, releasesAfterScan + 1);
    EXPECT_EQ(runBatch(h), 0u);
    h.advance(Indexer::kSaveDelay);
    EXPECT_NE(h.cacheText().find("tags track 999.mp3"), std::string::npos);
}

TEST(IndexerTagging, ALastBatchAfterFiveSecondsIsItsOwnFinalPublish) {
    IndexerHarness h;
    scanWithoutTagging(h, 300);
    const int releasesAfterScan = h.releases;
    EXPECT_EQ(runBatch(h), 256u);
    const int64_t firstTagPublish = h.snapshot()->version();

    h.clock.advance(dispatch::seconds(5.01));
    EXPECT_EQ(runBatch(h), 44u);
    EXPECT_EQ(h.snapshot()->version(), firstTagPublish + 1);
    EXPECT_EQ(taggedCount(h), 300u);
    h.pump();
    EXPECT_EQ(h.snapshot()->version(), firstTagPublish + 1);
    EXPECT_EQ(h.releases, releasesAfterScan);
}

TEST(IndexerTagging, ResultsForTracksThatChangedMeanwhileAreDropped) {
    IndexerHarness h;
    const std::string changed = h.file("Changed.mp3", "1");
    const std::string removed = h.file("Removed.mp3", "2");
    const std::string retagged = h.file("Retagged.mp3", "3");
    h.make().start();
    h.q.runUntilIdle();
    h.walkers.runUntilIdle();
    h.q.runUntilIdle();  // the batch of all three is out, not yet read

    namespace Flag = fswatch::Flag;
    h.file("Changed.mp3", "longer now");
    ::unlink(removed.c_str());
    h.watcher->deliver({{changed, Flag::itemIsFile | Flag::itemModified},
                        {removed, Flag::itemIsFile | Flag::itemRemoved}});
    h.q.runUntilIdle();
    h.indexer->retag(retagged);
    h.q.runUntilIdle();
    const TrackPtr afterRetag = h.track(retagged);
    ASSERT_TRUE(afterRetag->tagged());

    EXPECT_EQ(runBatch(h), 3u);
    EXPECT_FALSE(h.track(changed) && h.track(changed)->tagged()) << "result of the old file version";
    EXPECT_EQ(h.track(removed), nullptr);
    EXPECT_EQ(h.track(retagged), afterRetag);

    h.pump();  // the changed file comes round in a later batch
    ASSERT_TRUE(h.track(changed));
    EXPECT_TRUE(h.track(changed)->tagged());
    EXPECT_EQ(h.track(changed)->size(), 10);
}

// Files wait for their tags in the order the walk found them; those that went or changed before
// their turn are not read as they were: a removed one not at all, a changed one once, as it is
// now. The second batch is already out when they change (its old reads are dropped on return).
TEST(IndexerTagging, FilesThatWentOrChangedBeforeTheirTurnAreNotReadAsTheyWere) {
    namespace Flag = fswatch::Flag;
    struct Case {
        bool remove;
        size_t reads, tagged;
    };
    // 600 files: 256 read, 256 out when the other 344 change, 88 waiting.
    for (const Case c : {Case{true, 512, 256}, Case{false, 256 + 256 + 344, 600}}) {
        SCOPED_TRACE(c.remove ? "removed" : "changed");
        IndexerHarness h;
        scanWithoutTagging(h, 600);
        EXPECT_EQ(runBatch(h), 256u);
        const auto read = h.readsSoFar();
        fswatch::FsBatch events;
        for (const auto& t : h.snapshot()->tracks()) {
            const std::string path(t->path());
            if (std::find(read.begin(), read.end(), path) != read.end()) continue;
            if (c.remove) ::unlink(path.c_str());
            else h.file(path.substr(path.rfind('/') + 1), "longer now");
            events.push_back({path, Flag::itemIsFile | (c.remove ? Flag::itemRemoved : Flag::itemModified)});
        }
        ASSERT_EQ(events.size(), 344u);
        h.watcher->deliver(events);
        h.pump();
        EXPECT_EQ(h.readsSoFar().size(), c.reads);
        EXPECT_EQ(taggedCount(h), c.tagged);
        for (const auto& t : h.snapshot()->tracks()) {
            if (std::find(read.begin(), read.end(), t->path()) == read.end()) {
                EXPECT_EQ(t->size(), 10);
            }
        }
    }
}

// A search may hold a snapshot while newer ones are published: it keeps its tracks and keys as
// they were, however many publishes pass. One nobody holds is replaced all the same.
TEST(IndexerTagging, ASnapshotStillHeldKeepsItsTracksWhileNewerOnesArePublished) {
    IndexerHarness h;
    scanWithoutTagging(h, 600);
    const SnapshotPtr held = h.snapshot();
    std::vector<std::string> keys;
    for (size_t i = 0; i < held->size(); ++i) keys.emplace_back(held->searchKeys().key(i, SearchKeys::Name));

    runBatch(h);
    h.clock.advance(dispatch::seconds(Indexer::kTagPublishInterval + 0.01));
    runBatch(h);
    h.pump();
    ASSERT_EQ(taggedCount(h), 600u);
    EXPECT_GT(h.snapshot()->version(), held->version() + 2);

    ASSERT_EQ(held->size(), 600u);
    for (size_t i = 0; i < held->size(); ++i) {
        const Track& t = *held->tracks()[i];
        EXPECT_FALSE(t.tagged());
        EXPECT_EQ(t.key(), keys[i]);
        EXPECT_EQ(held->searchKeys().key(i, SearchKeys::Name), keys[i]);
        EXPECT_EQ(held->searchKeys().key(i, SearchKeys::Tag), "");
    }
    const SnapshotPtr latest = h.snapshot();
    EXPECT_EQ(latest->searchKeys().key(0, SearchKeys::Tag), fold("Tags " + std::string(latest->tracks()[0]->name()) + ".mp3"));
}

// A snapshot nobody holds goes before its successor is built: a search asking meanwhile waits
// and gets the new one, never the empty stand-in nor fewer tracks than it saw before.
TEST(IndexerTagging, ASearchAskingDuringAPublishNeverSeesTracksGo) {
    IndexerHarness h;
    scanWithoutTagging(h, 2000);
    std::atomic<bool> done = false;
    std::atomic<size_t> fewest = SIZE_MAX, asked = 0;
    std::thread search([&] {
        while (!done) {
            const size_t size = h.indexer->snapshot()->size();
            if (size < fewest) fewest = size;
            ++asked;
        }
    });
    for (int publishes = 0; taggedCount(h) < 2000 && publishes < 100; ++publishes) {
        runBatch(h);
        h.clock.advance(dispatch::seconds(Indexer::kTagPublishInterval + 0.01));
    }
    done = true;
    search.join();
    EXPECT_EQ(taggedCount(h), 2000u);
    EXPECT_GT(asked.load(), 0u);
    EXPECT_EQ(fewest.load(), 2000u);
}

// A batch or a walk that starts after its indexer went away reads nothing and hands
// nothing back (the indexer's table and reader are gone by then).
TEST(IndexerTagging, WorkLeftOverFromADestroyedIndexerDoesNothing) {
    IndexerHarness h;
    scanWithoutTagging(h, 3);  // the first tag batch waits on its pool
    h.indexer->rescan();
    h.q.runUntilIdle();
    h.clock.advance(dispatch::seconds(Indexer::kScanDelay));
    h.q.runUntilIdle();  // and now a walk too
    const size_t reads = h.readsSoFar().size();
    h.indexer.reset();
    EXPECT_GT(h.taggers.runUntilIdle(), 0u);
    EXPECT_GT(h.walkers.runUntilIdle(), 0u);
    EXPECT_EQ(h.readsSoFar().size(), reads);
    EXPECT_EQ(h.q.runUntilIdle(), 0u);
}
