#include "main/index/TrackTable.h"

#include <gtest/gtest.h>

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
            EXPECT_TRUE(seen.insert(t->path()).second) << "offered again while still untagged after tagging";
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
