/*
 * Puts small in-memory indexes behind a search engine and checks which rows come back, in what
 * order and with what score. A search works on one queue and answers on another. In the fixture
 * both run only when a test drains them, so a test can step in between the scan and its answer.
 * Preferences, learned tracks and pins are shared with the engine, so a change made between two
 * searches shows in the second. The last test swaps in a serial queue and waits for the answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "main/core/Prefs.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/SearchEngine.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

using Names = std::vector<std::string>;

// The defaults give an mp3 of 5 MB without tags, which passes the format and size filters, so a
// test names only what it is about.
TrackPtr track(const std::string& path, std::optional<std::string> tags = std::nullopt, uint8_t format = 0,
               int64_t size = 5'000'000, uint16_t quality = 0) {
    return Track::make(path, format, size, 0, tags, quality);
}

class SearchEngineTest : public ::testing::Test {
protected:
    // Each index gets a new version number. The engine asks for the snapshot through its callable,
    // so it sees the new one without being rebuilt.
    void index(std::vector<TrackPtr> tracks, IndexSnapshot::TextMap names = {}, IndexSnapshot::TextMap comments = {}) {
        snapshot = std::make_shared<const IndexSnapshot>(std::move(tracks), ++version, names, comments);
    }

    std::vector<SearchResult> search(const std::string& query) {
        // Empty until the callback runs, which tells a search that never answered from one that
        // found nothing.
        std::optional<std::vector<SearchResult>> out;
        engine.search(query, [&](std::vector<SearchResult> r) { out = std::move(r); });
        // The search queue has to run first, because its work is what puts the answer on the main
        // queue.
        searchQueue.runUntilIdle();
        mainQueue.runUntilIdle();
        EXPECT_TRUE(out.has_value()) << query;
        return out.value_or(std::vector<SearchResult>{});
    }

    // File names (without folder and extension) of the results, in order.
    Names names(const std::string& query) {
        Names out;
        for (const auto& r : search(query)) out.push_back(r.track()->name());
        return out;
    }

    testing::IsolatedHome home;
    Prefs& prefs = home.prefs();
    SnapshotPtr snapshot = IndexSnapshot::empty();
    int64_t version = 0;
    dispatch::ManualQueue searchQueue{"cratel.search"};
    dispatch::ManualQueue mainQueue{"main"};
    // Declared last because its initializer uses the members above, and so that it is destroyed
    // before the queues and the home it works with.
    SearchEngine engine{[this] { return snapshot; }, inputs(), searchQueue, &mainQueue};

    SearchEngine::Inputs inputs() { return {prefs, home.learning(), home.pins()}; }
};

TEST_F(SearchEngineTest, OnlyTheNewestSearchCompletes) {
    index({track("/m/Mix One.mp3"), track("/m/Mix Two.mp3")});
    Names answered;
    // Both searches are queued before either queue runs. The overtaken one gets no callback at
    // all, not even with empty rows.
    engine.search("one", [&](auto) { answered.push_back("one"); });
    engine.search("two", [&](auto) { answered.push_back("two"); });
    searchQueue.runUntilIdle();
    mainQueue.runUntilIdle();
    EXPECT_EQ(answered, (Names{"two"}));

    // Superseded after its scan finished, before the answer reached the main queue.
    engine.search("one", [&](auto) { answered.push_back("late one"); });
    searchQueue.runUntilIdle();
    engine.search("two", [&](auto) { answered.push_back("two again"); });
    searchQueue.runUntilIdle();
    mainQueue.runUntilIdle();
    EXPECT_EQ(answered, (Names{"two", "two again"}));
}

TEST_F(SearchEngineTest, ASearchStartedDuringAScanEndsThatScan) {
    std::vector<TrackPtr> tracks;
    for (size_t i = 0; i < 3 * SearchScan::blockSize; ++i) tracks.push_back(track("/m/mix " + std::to_string(i) + ".mp3"));
    index(std::move(tracks));
    const SnapshotPtr full = snapshot;
    bool interrupted = false;
    int completions = 0;
    // The snapshot callable serves as a hook for starting a second search while the first is under
    // way. The flag stops the second search, which asks for a snapshot too, from starting a third.
    SearchEngine interrupting{[&] {
                                  if (!interrupted) {
                                      interrupted = true;
                                      interrupting.search("mix 7", [&](auto r) { completions += 10 * static_cast<int>(r.size()); });
                                  }
                                  return full;
                              },
                              inputs(), searchQueue, &mainQueue};
    interrupting.search("mix", [&](auto) { completions += 1; });
    searchQueue.runUntilIdle();
    mainQueue.runUntilIdle();
    EXPECT_TRUE(interrupted);
    // The second search adds 10 for each of its 50 rows and the first would add 1, so 501 would
    // mean that both had answered.
    EXPECT_EQ(completions, 10 * 50);
}

// The same words score by where they are found: 36 in the file name, 21 in the tags, 12 in the
// folder. Swapping them gives 34, so their order is worth 2. "night" alone gives 20, which leaves
// 14 for "drive": 20 + 14 + 2 = 36.
TEST_F(SearchEngineTest, WorkedExampleScores) {
    index({track("/m/Night Drive (Club Mix).mp3"), track("/m/x1.mp3", "Night Drive Club Mix"),
           track("/Music/Night Drive/x2.mp3")});
    const auto r = search("night drive");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].score(), 36);
    EXPECT_EQ(r[1].score(), 21);
    EXPECT_EQ(r[2].score(), 12);
    EXPECT_EQ(search("drive night")[0].score(), 34);
    EXPECT_EQ(search("night")[0].score(), 20);  // one word never gets the in-order bonus
}

TEST_F(SearchEngineTest, WordsInsideLongerWordsOfTheFileName) {
    index({track("/m/Remix Song.mp3", "mix"), track("/m/dub Song.mp3", "ab cd"), track("/m/abcd Song.mp3", "x cd")});
    EXPECT_EQ(search("mix")[0].score(), 3);  // tags are not tried once the file name scores
    const auto r = search("cd");             // two bytes inside "abcd": tried in the tags
    ASSERT_EQ(r.size(), 2u);
    // "cd" starts the second word of the tags in both rows, which is worth 8.
    EXPECT_EQ(r[0].score(), 8);
}

TEST_F(SearchEngineTest, TheLimitCountsLearnedRowsAndZeroMeansAll) {
    std::vector<TrackPtr> tracks;
    for (int i = 0; i < 60; ++i) tracks.push_back(track("/m/mix " + std::to_string(i) + ".mp3"));
    index(std::move(tracks));
    EXPECT_EQ(search("mix").size(), 50u);
    prefs.maxResults = 0;
    EXPECT_EQ(search("mix").size(), 60u);
    prefs.maxResults = 10;
    // The ten names with one digit are shorter and would fill all ten rows, so "mix 59" gets in
    // only by its star, and takes one of the ten places.
    home.learning().star({"/m/mix 59.mp3"});
    const auto r = search("mix");
    ASSERT_EQ(r.size(), 10u);
    EXPECT_TRUE(r[0].learned());
}

TEST_F(SearchEngineTest, FormatAndSizeFilters) {
    // The two sizes sit on either side of the default limit: exactly 1,000,000 bytes stays and one
    // byte less is hidden. The ogg is large enough and is missing only because its format is off
    // by default.
    index({track("/m/mix a.mp3", {}, 0, 1'000'000), track("/m/mix b.mp3", {}, 0, 999'999),
           track("/m/mix c.ogg", {}, 7, 5'000'000)});
    EXPECT_EQ(names("mix"), (Names{"mix a"}));
    prefs.hideSmallFiles = false;
    prefs.enabledFormats = std::set<std::string>{"mp3", "ogg"};
    EXPECT_EQ(names("mix").size(), 3u);
    prefs.hideSmallFiles = true;
    prefs.minSizeMB = std::numeric_limits<double>::quiet_NaN();  // not a size: hides nothing
    EXPECT_EQ(names("mix").size(), 3u);
}

// The flac files rank above the 320 mp3 by quality, but a match in the file name comes before
// that. So "Deep House" passes "Deep", while "x", equally good but matched only in its tags, stays
// last.
TEST_F(SearchEngineTest, QualityPreferenceOrdersByTierThenQuality) {
    index({track("/m/Deep.mp3", {}, 0, 5'000'000, 320), track("/m/x.flac", "deep", 3, 5'000'000, 0x8000 | 24),
           track("/m/Deep House.flac", {}, 3, 5'000'000, 0x8000 | 24)});
    prefs.preferQuality = false;
    EXPECT_EQ(names("deep"), (Names{"Deep", "Deep House", "x"}));
    prefs.preferQuality = true;
    EXPECT_EQ(names("deep"), (Names{"Deep House", "Deep", "x"}));
}

TEST_F(SearchEngineTest, EqualRowsGoShorterNameFirstThenIndexOrder) {
    index({track("/m/mix bb.mp3"), track("/m/mix a.mp3"), track("/n/mix bb.mp3")});
    const auto r = search("mix");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].track()->path(), "/m/mix a.mp3");
    EXPECT_EQ(r[1].track()->path(), "/m/mix bb.mp3");
    EXPECT_EQ(r[2].track()->path(), "/n/mix bb.mp3");
}

// "vocal" finds "Vocal" and "vocals" but not "novocal". Techno leads the first list because its
// name is the shortest among equal scores.
TEST_F(SearchEngineTest, CommentWordsMustStartAWordOfTheComment) {
    index({track("/m/House One.mp3"), track("/m/House Two.mp3"), track("/m/Techno.mp3"), track("/m/House Three.mp3")},
          {}, {{"/m/House One.mp3", "Vocal"}, {"/m/House Two.mp3", "dub vocals"}, {"/m/Techno.mp3", "vocal"},
               {"/m/House Three.mp3", "novocal"}});
    EXPECT_EQ(names("#vocal"), (Names{"Techno", "House One", "House Two"}));
    EXPECT_EQ(names("house #vocal"), (Names{"House One", "House Two"}));
    // One of the two words is enough for a row. House Two has both, which puts it ahead of the
    // shorter Techno.
    EXPECT_EQ(names("#vocal dub"), (Names{"House Two", "Techno", "House One"}));
    EXPECT_EQ(search("#vocal")[0].score(), 20);
}

TEST_F(SearchEngineTest, UpToThreeLearnedMatchesGoOnTopMostRecentFirst) {
    std::vector<TrackPtr> tracks;
    for (const char* n : {"mix a", "mix b", "mix c", "mix d", "mix e", "other"}) tracks.push_back(track(std::string("/m/") + n + ".mp3"));
    index(std::move(tracks));
    Learning& learning = home.learning();
    double now = 100;
    // A clock the test moves by hand gives each star its own time: e 101, b 102, d 103, c 104,
    // other 105.
    learning.now = [&] { return now; };
    for (const char* p : {"/m/mix e.mp3", "/m/mix b.mp3", "/m/mix d.mp3", "/m/mix c.mp3", "/m/other.mp3"}) {
        now += 1;
        learning.star({p});
    }
    const auto r = search("mix");
    ASSERT_EQ(r.size(), 5u);
    // "other" has the latest star but does not match, so it uses up none of the three places.
    EXPECT_EQ(r[0].track()->name(), "mix c");
    EXPECT_EQ(r[1].track()->name(), "mix d");
    EXPECT_EQ(r[2].track()->name(), "mix b");
    EXPECT_EQ(r[3].track()->name(), "mix a");
    EXPECT_EQ(r[4].track()->name(), "mix e");  // the fourth keeps its ordinary place
    EXPECT_TRUE(r[2].learned());
    EXPECT_FALSE(r[4].learned());

    prefs.maxResults = 2;
    EXPECT_EQ(names("mix"), (Names{"mix c", "mix d"}));
    prefs.maxResults = 50;
    prefs.learningEnabled = false;  // stars still count
    EXPECT_EQ(names("mix")[0], "mix c");
    learning.forget({"/m/mix c.mp3", "/m/mix d.mp3", "/m/mix b.mp3"});
    // With three stars forgotten, "mix e" is the only one left and goes first. The rest fall back
    // to index order.
    EXPECT_EQ(names("mix"), (Names{"mix e", "mix a", "mix b", "mix c", "mix d"}));
}

TEST_F(SearchEngineTest, LearnedTracksFollowANewSnapshot) {
    index({track("/m/mix a.mp3"), track("/m/mix b.mp3")});
    home.learning().star({"/m/mix b.mp3"});
    EXPECT_EQ(names("mix")[0], "mix b");
    // "mix b" moves from second to first place in the index and "mix a" takes its old place. A
    // learned mark kept by position would now land on the wrong track.
    index({track("/m/mix b.mp3"), track("/m/mix a.mp3"), track("/m/mix c.mp3")});
    const auto r = search("mix");
    EXPECT_EQ(r[0].track()->name(), "mix b");
    EXPECT_TRUE(r[0].learned());
    EXPECT_FALSE(r[1].learned());
}

TEST_F(SearchEngineTest, ExcludedWordsHideUnlessTheQueryNamesThem) {
    index({track("/m/Song (Acapella).mp3"), track("/m/Song (Club Mix).mp3"), track("/m/Song X.mp3"),
           track("/m/Song Y.mp3")},
          {{"/m/Song X.mp3", "Song acapella"}}, {{"/m/Song Y.mp3", "acapella"}});
    prefs.excludedWords = std::vector<std::string>{"acapella"};
    // Song X is hidden through its library title, although its file name lacks the word.
    EXPECT_EQ(names("song"), (Names{"Song Y", "Song (Club Mix)"}));  // the comment never hides
    // The start of the excluded word is already enough to lift the exclusion.
    EXPECT_EQ(names("acap"), (Names{"Song (Acapella)", "Song X"}));
    EXPECT_EQ(names("song acapella"), (Names{"Song (Acapella)", "Song X"}));
}

TEST_F(SearchEngineTest, AnEmptyQueryListsThePinsInPinOrder) {
    index({track("/m/a.mp3"), track("/m/b.ogg", {}, 7), track("/m/tiny.mp3", {}, 0, 10), track("/m/acapella.mp3"),
           track("/m/Caf\u00E9.mp3")});
    EXPECT_TRUE(search("").empty());
    prefs.maxResults = 1;
    prefs.excludedWords = std::vector<std::string>{"acapella"};
    // Each pin tests one exception: an excluded word, a path not in the index, a tiny file, a
    // format that is off, and a different spelling of "é". Only the path not in the index drops
    // out, and the limit of 1 does not cut the list. The last row carries the path as the index
    // spells it.
    home.pins().pin({"/m/acapella.mp3", "/gone.mp3", "/m/tiny.mp3", "/m/b.ogg", "/m/a.mp3", "/m/Cafe\u0301.mp3"});
    for (const char* q : {"", "#", "   ", " # "}) {
        const auto r = search(q);
        Names paths;
        for (const auto& row : r) {
            paths.emplace_back(row.track()->path());
            EXPECT_TRUE(row.pinned);
            EXPECT_EQ(row.score(), 0);
            EXPECT_FALSE(row.learned());
        }
        EXPECT_EQ(paths, (Names{"/m/acapella.mp3", "/m/tiny.mp3", "/m/b.ogg", "/m/a.mp3", "/m/Caf\u00E9.mp3"})) << q;
    }
}

TEST_F(SearchEngineTest, SymbolQueriesFallBackToSymbolTokens) {
    index({track("/m/a - b.mp3"), track("/m/a-b.mp3"), track("/m/c.mp3")});
    // The dash has to stand on its own: "a - b" matches and "a-b" does not.
    EXPECT_EQ(names("-"), (Names{"a - b"}));
}

// Lossless files rank at 10000 plus their bit depth, so 24-bit flac gives 10024 and beats any mp3,
// whose rank is its plain rate, such as 320. A flac of unknown quality counts as 16-bit. Video
// ranks 0 whatever its code says.
TEST(SearchEngineQuality, RankByFormatKindAndQualityCode) {
    struct Case {
        uint8_t format;
        uint16_t quality;
        int rank;
    };
    // Formats: 0 mp3, 3 flac, 4 m4a, 6 mp4, 12 video.
    const std::vector<Case> table = {
        {4, 0xFFFF, 10016}, {6, 0xFFFF, 10016}, {6, 320, 0},       {12, 0x8000 | 24, 0}, {3, 0x8000 | 24, 10024},
        {3, 0x8000 | 16, 10016}, {3, 0, 10016}, {0, 0x8000 | 16, 0}, {0, 320, 320},       {0, 0, 0},
    };
    for (const Case& c : table) {
        EXPECT_EQ(SearchEngine::qualityRank(*Track::make("/x", c.format, 1, 0, std::nullopt, c.quality)), c.rank)
            << int(c.format) << " " << c.quality;
    }
    EXPECT_EQ(SearchEngine::formatKind()[1], 1);  // wav
    EXPECT_EQ(SearchEngine::formatKind()[12], 2);
    EXPECT_EQ(SearchEngine::formatKind()[9], 0);  // wma
}

// As the panel runs it: a serial queue of its own, given up before the engine, and no main
// queue named.
TEST(SearchEngineOnASerialQueue, AnswersOnTheApplicationMainQueue) {
    testing::IsolatedHome home;
    dispatch::ManualQueue main("main");
    dispatch::setMainQueue(&main);
    bool answered = false;
    {
        // Declared before the queue, so the queue is destroyed first, while the engine its work
        // refers to still exists.
        std::optional<SearchEngine> engine;
        dispatch::SerialQueue searchQueue("cratel.search", dispatch::Priority::UserInitiated);
        engine.emplace([] { return IndexSnapshot::empty(); },
                       SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()}, searchQueue);
        engine->search("anything", [&](std::vector<SearchResult> r) { answered = r.empty(); });
        // Waits up to about a second, 500 rounds of 2 ms. The callback runs inside runUntilIdle on
        // this thread, so the flag needs no lock.
        for (int i = 0; i < 500 && !answered; ++i) {
            main.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Left unanswered on purpose: the block ends with this search possibly still queued or
        // running.
        engine->search("queued while the engine goes away", [](auto) {});
    }
    // Runs whatever reached the main queue after the engine was gone, then takes the queue out of
    // use before it is destroyed.
    main.runUntilIdle();
    dispatch::setMainQueue(nullptr);
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace cratel
