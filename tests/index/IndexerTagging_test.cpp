#include <gtest/gtest.h>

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
