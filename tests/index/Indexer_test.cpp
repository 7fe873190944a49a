/*
 * Drives an Indexer over a real folder tree and checks its snapshots, status values, cache text
 * and file reads. The harness holds the indexer's queues and clock, so nothing moves until a test
 * runs them: `q` loads the cache, hands out walks and merges what they find, `walkers` read the
 * folders, and `main` delivers status values and change notices. Running one queue at a time stops
 * the indexer between two steps, while `pump` and `advance` carry the work through. Scope and
 * files have to be in place before the step that looks at them, such as `start`, `rescan` or
 * `reloadRoots`.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

#include "tests/index/IndexerHarness.h"

using namespace cratel;
using namespace cratel::testing;

TEST(Indexer, ServesTheCacheAtOnceThenReplacesItWithWhatTheWalkFinds) {
    IndexerHarness h;
    const std::string kept = h.file("Kept.mp3", "kept");
    const std::string fresh = h.file("Genre/Fresh.flac", "fresh");
    // The cache names Kept.mp3 and Gone.mp3 while the disk holds Kept.mp3 and Fresh.flac, so the
    // walk meets one entry that still stands, one that is stale and one file the cache never had.
    h.writeCache(IndexerHarness::cacheLine(kept, "cached tags") + "4\t7\t" + h.root + "/Gone.mp3\n");
    Indexer& indexer = h.make();
    // Version 0 means nothing has been published: the cache is already on disk, but it is not
    // served before start().
    EXPECT_EQ(indexer.snapshot()->version(), 0);

    indexer.start();
    h.q.runUntilIdle();  // load, first publish, walks handed out
    EXPECT_EQ(h.snapshot()->version(), 1);
    EXPECT_EQ(h.paths(), (std::set<std::string>{kept, h.root + "/Gone.mp3"}));
    EXPECT_EQ(h.track(kept)->tagKey(), "cached tags");
    // Status values arrive through the main queue and are stale until it runs. The count of 2 is
    // the cache's, Gone.mp3 included, and there is no scan date because no walk has run yet.
    h.main.runUntilIdle();
    EXPECT_EQ(h.status.count.get(), 2);
    EXPECT_TRUE(h.status.scanning.get());
    EXPECT_FALSE(h.status.lastScanDate.get().has_value());

    h.pump();
    EXPECT_EQ(h.paths(), (std::set<std::string>{kept, fresh}));
    EXPECT_EQ(h.track(kept)->tagKey(), "cached tags");
    EXPECT_EQ(h.track(fresh)->tagKey(), "tags fresh.flac");
    EXPECT_EQ(h.track(fresh)->bpm(), 1280);
    const auto reads = h.readsSoFar();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), kept), 0) << "unchanged cached file read again";
    EXPECT_EQ(std::count(reads.begin(), reads.end(), fresh), 1);
    EXPECT_FALSE(h.status.scanning.get());
    EXPECT_TRUE(h.status.lastScanDate.get().has_value());
    EXPECT_EQ(h.status.count.get(), 2);
    EXPECT_EQ(h.status.formatCounts.get()[0], 1);  // mp3
    EXPECT_EQ(h.status.formatCounts.get()[3], 1);  // flac
    EXPECT_GT(h.changes, 0);
    // The scan's own save ran before the tags were read; the delayed save catches up.
    EXPECT_NE(h.cacheText().find(fresh), std::string::npos);
    h.advance(Indexer::kSaveDelay);
    EXPECT_NE(h.cacheText().find("tags fresh.flac"), std::string::npos);
}

TEST(Indexer, WithNoRootsAScanEmptiesTheTableAndSavesAnEmptyCache) {
    IndexerHarness h;
    h.scope.roots.clear();
    h.writeCache("4\t7\t/somewhere/a.mp3\ta\t0\t0\t\n5\t8\t/somewhere/b.mp3\tb\t0\t0\t\n");
    // Records each change of the scanning flag. With no roots there is no walk to wait for, so the
    // list must stay empty although the scan completes and sets its date.
    std::vector<bool> scanning;
    auto sub = h.status.scanning.subscribeChanges([&](bool v) { scanning.push_back(v); });
    h.make().start();
    h.pump();
    EXPECT_EQ(h.snapshot()->size(), 0u);
    EXPECT_EQ(h.snapshot()->version(), 2);  // the cache's publish and the emptying one
    EXPECT_EQ(h.cacheText(), "");
    EXPECT_TRUE(h.status.lastScanDate.get().has_value());
    EXPECT_TRUE(scanning.empty());
    EXPECT_EQ(h.watcher->starts, 0) << "nothing to watch";
}

TEST(Indexer, RescanRequestsWithinTheDelayMakeOneScan) {
    IndexerHarness h;
    h.make().start();
    h.pump();
    ASSERT_EQ(h.walksStarted, 1);
    // Requests come at 0, 0.1 and 0.2 seconds and the clock ends at 0.6. The scope has one root,
    // so one scan is one walk and the total goes from 1 to 2, not to 4.
    for (int i = 0; i < 3; ++i) {
        h.indexer->rescan();
        h.advance(0.1);
    }
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, 2);
    // A request made after that scan has started is not swallowed by it and gets a scan of its
    // own.
    h.indexer->rescan();
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, 3);
}

TEST(Indexer, ANewerScanDiscardsTheOlderScansResults) {
    IndexerHarness h;
    // Walks are kept in heldWalks as callables instead of being run, which lets the test finish
    // them in an order of its choosing.
    h.holdWalks = true;
    const std::string first = h.file("First.mp3");
    // Lies beside h.root, not below it, so the first scan cannot find it and its presence proves
    // that the second scan's results were merged.
    const std::string other = h.tree.write("other/Other.mp3", "");
    int scanTimes = 0;
    auto sub = h.status.lastScanSeconds.subscribeChanges([&](double) { ++scanTimes; });
    h.make().start();
    h.q.runUntilIdle();
    ASSERT_EQ(h.heldWalks.size(), 1u);

    h.scope.roots = {h.root, h.tree.path() + "/other"};
    h.indexer->reloadRoots();
    h.q.runUntilIdle();
    h.clock.advance(dispatch::seconds(0.3));
    h.q.runUntilIdle();
    // Entry 0 is the first scan's walk of one root; entries 1 and 2 are the second scan's walks,
    // one for each of its two roots.
    ASSERT_EQ(h.heldWalks.size(), 3u);

    // The newer scan's walks end first; the older walk is still out.
    h.heldWalks[1]();
    h.heldWalks[2]();
    h.q.runUntilIdle();
    h.main.runUntilIdle();
    // The flag follows walks still out, not the newest scan alone: the table, the scan time and
    // the save are done, yet scanning stays true until the older walk returns.
    EXPECT_TRUE(h.status.scanning.get());
    EXPECT_EQ(h.paths(), (std::set<std::string>{first, other}));
    EXPECT_EQ(scanTimes, 1);
    EXPECT_NE(h.cacheText().find(other), std::string::npos);

    ::unlink(other.c_str());  // the older walk must not matter any more
    h.heldWalks[0]();
    h.pump();
    EXPECT_FALSE(h.status.scanning.get());
    // The older walk's return clears the flag but reports no second scan time, and its results
    // leave the table as it was.
    EXPECT_EQ(scanTimes, 1);
    EXPECT_EQ(h.paths(), (std::set<std::string>{first, other}));
}

TEST(Indexer, RescanKeepsUnchangedTracksAndReadsOnlyChangedFiles) {
    IndexerHarness h;
    const std::string same = h.file("Same.mp3", "same");
    const std::string changed = h.file("Changed.mp3", "before");
    const std::string removed = h.file("Removed.mp3", "x");
    h.make().start();
    h.pump();
    // Holding the pointer lets the check below compare identity: an equal but rebuilt track would
    // fail it.
    const TrackPtr sameBefore = h.track(same);
    ASSERT_TRUE(sameBefore && sameBefore->tagged());

    // The text grows from 6 to 17 bytes, so the change shows in the size even if both writes get
    // the same modification time.
    h.file("Changed.mp3", "after, and longer");
    ::unlink(removed.c_str());
    h.indexer->rescan();
    h.advance(0.3);
    EXPECT_EQ(h.track(same), sameBefore) << "an unchanged file keeps its track object";
    EXPECT_EQ(h.track(changed)->size(), 17);
    EXPECT_TRUE(h.track(changed)->tagged());
    EXPECT_EQ(h.track(removed), nullptr);
    const auto reads = h.readsSoFar();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), same), 1);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), changed), 2);
}

// A rescan publishes only what changed: the same snapshot (and search keys) when every file is
// as it was, a new one when a file changed, went, or went while another came.
TEST(Indexer, ARescanPublishesOnlyWhenAFileChanged) {
    // The "swapped" case replaces A.mp3 with C.mp3 and leaves two tracks before and after, so
    // comparing table sizes alone would miss it.
    struct Case {
        const char* name;
        void (*change)(IndexerHarness&);
    };
    const Case cases[] = {
        {"nothing", [](IndexerHarness&) {}},
        {"changed", [](IndexerHarness& h) { h.file("A.mp3", "longer"); }},
        {"removed", [](IndexerHarness& h) { ::unlink((h.root + "/A.mp3").c_str()); }},
        {"swapped",
         [](IndexerHarness& h) {
             ::unlink((h.root + "/A.mp3").c_str());
             h.file("C.mp3");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexerHarness h;
        h.file("A.mp3");
        h.file("B.mp3");
        h.make().start();
        h.pump();
        // Kept alive through the rescan, so a newly built snapshot cannot land at the same address
        // and pass for the old one in the comparison below.
        const SnapshotPtr before = h.snapshot();
        c.change(h);
        h.indexer->rescan();
        h.advance(Indexer::kScanDelay);
        // The expected set is read from the disk after the change, which spares each case its own
        // list.
        std::set<std::string> now;
        for (const char* name : {"A.mp3", "B.mp3", "C.mp3"}) {
            if (::access((h.root + "/" + name).c_str(), F_OK) == 0) now.insert(h.root + "/" + name);
        }
        EXPECT_EQ(h.paths(), now);
        EXPECT_EQ(h.snapshot() == before, std::string(c.name) == "nothing");
        EXPECT_EQ(h.status.lastScanDate.get().has_value(), true);
    }
}

// While the clock stands still one report goes out; a rescan of a full table adds nothing.
TEST(Indexer, AFirstScanCountsWhatItsWalksFindAsTheyGo) {
    IndexerHarness h;
    const int64_t files = 1500;
    for (int64_t i = 0; i < files; ++i) h.file("Crate " + std::to_string(i % 7) + "/Track " + std::to_string(i) + ".mp3");
    std::vector<int64_t> counts;
    auto sub = h.status.count.subscribeChanges([&](int64_t n) { counts.push_back(n); });
    Indexer& indexer = h.make();
    indexer.start();
    h.pump();
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), files);
    // Counts strictly between 0 and 1500 can only be progress reports from the running walk; the
    // cached table was empty and the finished one gives 1500.
    const auto between = std::count_if(counts.begin(), counts.end(), [&](int64_t n) { return n > 0 && n < files; });
    EXPECT_EQ(between, 1) << "one count before the walk ended, and only one while the clock stood still";
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));

    counts.clear();
    // Moves past the progress interval first, so that a report during the second walk would be
    // due. Without this, silence could be due to the clock alone.
    h.clock.advance(dispatch::seconds(Indexer::kWalkProgressInterval));
    indexer.rescan();
    h.advance(Indexer::kScanDelay);
    // An empty list passes too: a count that stays at 1500 need not be announced again.
    for (int64_t n : counts) EXPECT_EQ(n, files) << "a rescan counts the files it finds again";
}

TEST(Indexer, ARootBehindAnExclusionIsScannedOnItsOwnAndEachMergePublishes) {
    IndexerHarness h;
    const std::string outer = h.file("Outer.mp3");
    const std::string inner = h.file("Sets/Inner.mp3");
    const std::string third = h.tree.write("third/Third.mp3", "");
    h.scope.roots = {h.root, h.root + "/Sets", h.tree.path() + "/third"};
    // Sets is both excluded and a root. The walk of h.root must stay out of it, and Inner.mp3
    // comes from the walk that starts at Sets itself.
    h.scope.excluded = {h.root + "/Sets"};
    h.make().start();
    h.q.runUntilIdle();
    // Taken once the walks are handed out but before they run. The taggers are left idle
    // afterwards, since tag results publish as well and would blur the count of merges.
    const int64_t before = h.snapshot()->version();
    h.walkers.runUntilIdle();
    h.q.runUntilIdle();  // three merges, no tag results yet
    EXPECT_GE(h.snapshot()->version(), before + 3);
    EXPECT_EQ(h.paths(), (std::set<std::string>{outer, inner, third}));
}

TEST(Indexer, AnUnmountedVolumeLosesItsTracksAndTheRootsAreReloaded) {
    IndexerHarness h;
    const std::string volume = h.tree.path() + "/volume";
    const std::string onVolume = h.tree.write("volume/Track.mp3", "");
    const std::string local = h.file("Local.mp3");
    h.scope.roots = {h.root, volume};
    h.make().start();
    h.pump();
    h.advance(Indexer::kSaveDelay);
    ASSERT_EQ(h.paths(), (std::set<std::string>{local, onVolume}));

    // The roots are reloaded from the scope, so the volume has to leave it before the notice.
    // Track.mp3 stays on disk, which shows that the notice drops it and not a walk that failed to
    // find it.
    h.scope.roots = {h.root};
    const int64_t version = h.snapshot()->version();
    const int walks = h.walksStarted;
    h.indexer->volumeUnmounted(volume);
    // The clock has not moved, so the rescan is still waiting: the tracks go in one publish of
    // their own, ahead of the new walk.
    h.q.runUntilIdle();
    EXPECT_EQ(h.paths(), (std::set<std::string>{local}));
    EXPECT_EQ(h.snapshot()->version(), version + 1);
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, walks + 1);
    h.advance(Indexer::kSaveDelay);
    EXPECT_EQ(h.cacheText().find(onVolume), std::string::npos);

    // A volume that held nothing: no publish, but the roots are still reloaded.
    const int64_t quiet = h.snapshot()->version();
    h.indexer->volumeUnmounted(h.tree.path() + "/elsewhere");
    h.q.runUntilIdle();
    EXPECT_EQ(h.snapshot()->version(), quiet);
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, walks + 2);
}

TEST(Indexer, RetagReadsTheFileAgainEvenWhenItIsGone) {
    IndexerHarness h;
    const std::string song = h.file("Song.mp3", "abc");
    h.make().start();
    h.pump();
    ASSERT_TRUE(h.track(song)->tagged());

    h.indexer->retag(song);
    h.pump();
    const auto reads = h.readsSoFar();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), song), 2);

    // The version is compared because a needless publish would leave the table looking the same.
    const int64_t version = h.snapshot()->version();
    h.indexer->retag(h.root + "/Unknown.mp3");
    h.pump();
    EXPECT_EQ(h.snapshot()->version(), version) << "a path not in the table is left alone";

    ::unlink(song.c_str());
    // Reading a missing file leaves the track in the table, marked as tagged with size, time and
    // tags emptied. Being tagged, it does not wait for another read; the next scan is what removes
    // it.
    h.indexer->retag(song);
    h.pump();
    const TrackPtr gone = h.track(song);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->tagged());
    EXPECT_EQ(gone->size(), 0);
    EXPECT_EQ(gone->mtime(), 0);
    EXPECT_EQ(gone->tagKey(), "");
    h.indexer->rescan();
    h.advance(0.3);
    EXPECT_EQ(h.track(song), nullptr);
}

TEST(Indexer, LibraryChangesArePublishedAtOnce) {
    IndexerHarness h;
    const std::string song = h.file("Song.mp3");
    h.make().start();
    h.pump();
    // Both maps are keyed by track path, and their texts are folded on the way into the snapshot:
    // "Édit Title" becomes "edit title", without accent or capitals.
    h.names = std::make_shared<const IndexSnapshot::TextMap>(IndexSnapshot::TextMap{{song, "Édit Title"}});
    h.comments = std::make_shared<const IndexSnapshot::TextMap>(IndexSnapshot::TextMap{{song, "Warm Up"}});
    const int changes = h.changes;
    h.indexer->libraryChanged();
    // Neither the clock nor the walkers run here, so the new keys cannot come from a rescan or a
    // delayed publish.
    h.q.runUntilIdle();
    const auto snapshot = h.snapshot();
    ASSERT_EQ(snapshot->size(), 1u);
    EXPECT_EQ(snapshot->libKeys()[0], "edit title");
    EXPECT_EQ(snapshot->commentKeys()[0], "warm up");
    h.main.runUntilIdle();
    EXPECT_EQ(h.changes, changes + 1);
}

// Events handled while a walk runs saw the disk later than the walk did.
TEST(Indexer, EventsDuringAWalkSurviveItsMerge) {
    IndexerHarness h;
    const std::string deleted = h.file("Deleted.mp3", "x");
    const std::string created = h.root + "/Created.mp3";
    const std::string folder = h.root + "/New Album";
    h.make().start();
    h.pump();
    h.indexer->rescan();
    h.clock.advance(dispatch::seconds(0.3));
    h.q.runUntilIdle();  // the rescan's walk is handed out, not run

    namespace Flag = fswatch::Flag;
    // The events are delivered before the disk changes, so that the walk run next still reads the
    // old state. Its result alone would bring Deleted.mp3 back and lack both new items.
    h.watcher->deliver({{deleted, Flag::itemIsFile | Flag::itemRemoved},
                        {created, Flag::itemIsFile | Flag::itemCreated},
                        {folder, Flag::itemIsDir | Flag::itemCreated}});
    h.walkers.runUntilIdle();  // the walk sees Deleted.mp3 and neither new item
    ::unlink(deleted.c_str());
    h.file("Created.mp3", "new");
    // No event names this file; it has to be found by looking into the folder whose creation was
    // reported.
    h.file("New Album/01 Intro.mp3", "new");
    h.pump();
    EXPECT_EQ(h.paths(), (std::set<std::string>{created, folder + "/01 Intro.mp3"}));
}

// The watch over a large tree takes seconds to set up. A file made in a folder that a walk
// has already read, before that folder is watched, must still be found.
TEST(Indexer, FilesMadeWhileTheWatchIsSetUpAreFound) {
    IndexerHarness h;
    // The watcher holds back its ready signal until becomeReady(), and the scan counts as
    // unfinished until then even though its walk has ended.
    h.watcher->holdReady = true;
    const std::string old = h.file("Crate/Old.mp3");
    const std::string other = h.tree.path() + "/other";
    h.tree.write("other/Crate/Old.mp3", "");
    h.make().start();
    h.pump();
    h.main.runUntilIdle();
    EXPECT_TRUE(h.status.scanning.get());
    // Crate has been walked by now and no event is delivered for this file, so it takes another
    // look after the watch is ready to find it.
    const std::string early = h.file("Crate/Early.mp3");
    h.watcher->becomeReady();
    h.pump();
    EXPECT_EQ(h.paths(), (std::set<std::string>{old, early}));

    // The same gap opens again when a root is added later: the new root is walked while its watch
    // is still being set up.
    h.scope.roots = {h.root, other};
    h.indexer->reloadRoots();
    h.advance(Indexer::kScanDelay);
    const std::string late = h.tree.write("other/Crate/Late.mp3", "");
    h.watcher->becomeReady();
    h.pump();
    EXPECT_EQ(h.paths(), (std::set<std::string>{old, early, other + "/Crate/Old.mp3", late}));
    EXPECT_FALSE(h.status.scanning.get());
}

TEST(Indexer, LostEventsAndMissingWatchesLeadToFullScans) {
    IndexerHarness h;
    h.make().start();
    h.pump();
    ASSERT_EQ(h.watcher->starts, 1);
    ASSERT_EQ(h.watcher->options->roots, std::vector<std::string>{h.root});
    const int walks = h.walksStarted;

    h.watcher->deliver({{"/", fswatch::Flag::kernelDropped}});
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, walks + 1);

    h.advance(Indexer::kCoverageRescanInterval);
    EXPECT_EQ(h.walksStarted, walks + 1) << "full coverage: no periodic scan";
    // With partial coverage the periodic check asks for a rescan, and that request still waits out
    // the usual scan delay, hence the further 0.3 seconds.
    h.watcher->partial = true;
    h.advance(Indexer::kCoverageRescanInterval);
    h.advance(0.3);
    EXPECT_EQ(h.walksStarted, walks + 2);
}

TEST(Indexer, TheWatchEntersOnlyFoldersAWalkWouldEnter) {
    IndexerHarness h;
    h.scope.roots = {h.root, h.root + "/Sets"};
    h.scope.excluded = {h.root + "/Sets", h.root + "/Private"};
    h.make().start();
    h.pump();
    // The predicate handed to the watcher turns away the dot folder, the excluded folder and the
    // .app bundle. Sets/Old passes although Sets is excluded, because the root nested there takes
    // precedence.
    const auto& enter = h.watcher->options->enterFolder;
    EXPECT_TRUE(enter(h.root + "/House"));
    EXPECT_FALSE(enter(h.root + "/.git"));
    EXPECT_FALSE(enter(h.root + "/Private"));
    EXPECT_FALSE(enter(h.root + "/Live.app"));
    EXPECT_TRUE(enter(h.root + "/Sets/Old")) << "inside the nested root";
}

// A link whose target cannot be examined stays out, whether a scan or an event meets it, until
// its target appears.
TEST(Indexer, ALinkThatLeadsNowhereIsNoTrackOnEitherPath) {
    IndexerHarness h;
    const std::string song = h.file("Song.mp3", "x");
    const std::string dangling = h.root + "/Dangling.mp3";
    const std::string loop = h.root + "/Loop.mp3";
    // symlink() does not check its target, so both links can be made: one points to a file that
    // does not exist yet, the other to itself, which no lookup can resolve.
    ASSERT_EQ(::symlink((h.root + "/Target.mp3").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    h.make().start();
    h.pump();
    EXPECT_EQ(h.paths(), std::set<std::string>{song});

    namespace Flag = fswatch::Flag;
    h.watcher->deliver({{dangling, Flag::itemIsFile | Flag::itemCreated}, {loop, Flag::itemIsFile | Flag::itemCreated}});
    h.pump();
    h.indexer->rescan();
    h.advance(Indexer::kScanDelay);
    EXPECT_EQ(h.paths(), std::set<std::string>{song});

    h.file("Target.mp3", "abc");
    h.indexer->rescan();
    h.advance(Indexer::kScanDelay);
    ASSERT_TRUE(h.track(dangling));
    // Size 3 is that of the target's "abc", not of the link, whose own length would be that of the
    // path it stores.
    EXPECT_EQ(h.track(dangling)->size(), 3);
}
