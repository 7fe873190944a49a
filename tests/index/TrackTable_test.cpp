#include "main/index/TrackTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace cratel;

TEST(TrackTable, ReplacingATrackKeepsItFindableAfterTheOldOneIsGone) {
    TrackTable table;
    std::string path = "/m/Song.mp3";
    table.put(Track::make(path, 0, 1, 1));
    table.put(Track::make(path, 0, 2, 2));  // frees the first track and its path
    for (int i = 0; i < 1000; ++i) table.put(Track::make("/m/" + std::to_string(i) + ".mp3", 0, 0, 0));
    ASSERT_NE(table.find(path), nullptr);
    EXPECT_EQ((*table.find(path))->size(), 2);
    EXPECT_EQ(table.size(), 1001u);
    EXPECT_TRUE(table.erase(path));
    EXPECT_EQ(table.find(path), nullptr);
}

TEST(TrackTable, UntaggedBatchesGoRoundTheWholeTable) {
    TrackTable table;
    for (int i = 0; i < 600; ++i) table.put(Track::make("/m/" + std::to_string(i) + ".mp3", 0, i, 0));
    std::set<std::string> seen;
    for (int round = 0; round < 3; ++round) {
        const auto batch = table.untagged(256);
        for (const auto& t : batch) {
            EXPECT_TRUE(seen.emplace(t->path()).second) << "offered again while still untagged after tagging";
            table.put(Track::make(*t, TagReader::Result{"tags", 0, 0, ""}));
        }
    }
    EXPECT_EQ(seen.size(), 600u);
    EXPECT_TRUE(table.untagged(256).empty());

    // A track whose result was dropped is offered again on a later round.
    table.put(Track::make("/m/7.mp3", 0, 99, 0));
    const auto again = table.untagged(256);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->path(), "/m/7.mp3");
}

// Puts and erases in a random order against a plain map: erasing moves later members of a
// probe run back, growing rehashes, and neither may lose or duplicate a path.
TEST(TrackTable, AgreesWithAMapThroughPutsErasesAndGrowth) {
    TrackTable table;
    std::map<std::string, int64_t> model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::string path = "/m/" + std::to_string(random() % 3000) + ".mp3";
        if (random() % 3 == 0) {
            EXPECT_EQ(table.erase(path), model.erase(path) > 0) << path;
        } else {
            table.put(Track::make(path, 0, step, 0));
            model[path] = step;
        }
    }
    ASSERT_EQ(table.size(), model.size());
    for (const auto& [path, size] : model) {
        const TrackPtr* t = table.find(path);
        ASSERT_NE(t, nullptr) << path;
        EXPECT_EQ((*t)->size(), size);
    }
    EXPECT_EQ(table.eraseIf([](const Track& t) { return t.size() % 2 == 0; }),
              static_cast<size_t>(std::count_if(model.begin(), model.end(), [](const auto& e) { return e.second % 2 == 0; })));
    std::erase_if(model, [](const auto& e) { return e.second % 2 == 0; });
    std::set<std::string> left;
    table.forEach([&](const TrackPtr& t) { EXPECT_TRUE(left.emplace(t->path()).second); });
    EXPECT_EQ(left.size(), model.size());
    for (const auto& [path, size] : model) EXPECT_NE(table.find(path), nullptr) << path;
}

// Lists put at once, on several threads, give what putting their tracks one by one gives: a
// later track for a path wins wherever the lists split it from the earlier one, also over a
// track the table held before, and in a table large enough that probe runs cross from one
// thread's share of slots into the next.
TEST(TrackTable, PuttingListsAtOnceEqualsPuttingOneByOne) {
    struct Case {
        const char* name;
        size_t held;      // tracks in the table before
        size_t tracks;    // in the lists
        size_t distinct;  // paths among them
        size_t lists;
    };
    for (const Case& c : {Case{"an empty table, every path once", 0, 200, 200, 3},
                          Case{"paths that come again, in one list and in later ones", 0, 300, 70, 4},
                          Case{"a table that holds some of the paths already", 50, 300, 120, 5},
                          Case{"a table of many threads' shares", 0, 200'000, 160'000, 40},
                          Case{"no lists at all", 10, 0, 1, 2}}) {
        SCOPED_TRACE(c.name);
        TrackTable oneByOne, atOnce;
        for (size_t i = 0; i < c.held; ++i) {
            const TrackPtr t = Track::make("/m/" + std::to_string(i * 2) + ".mp3", 0, -1, 0);
            oneByOne.put(t);
            atOnce.put(t);
        }
        std::vector<std::vector<TrackTable::Hashed>> lists(c.lists);
        size_t replaced = 0;
        for (size_t i = 0; i < c.tracks; ++i) {
            const std::string path = "/m/" + std::to_string(i * 7919 % c.distinct) + ".mp3";
            const TrackPtr t = Track::make(path, 0, int64_t(i), 0);
            const size_t before = oneByOne.size();
            oneByOne.put(t);
            replaced += oneByOne.size() == before;
            lists[i * c.lists / c.tracks].push_back({t, TrackTable::hashOf(path)});
        }
        EXPECT_EQ(atOnce.putAll(lists), replaced);
        ASSERT_EQ(atOnce.size(), oneByOne.size());
        oneByOne.forEach([&](const TrackPtr& t) {
            const TrackPtr* found = atOnce.find(t->path());
            ASSERT_NE(found, nullptr) << t->path();
            EXPECT_EQ(*found, t) << t->path() << " holds another track";
        });
    }
}
