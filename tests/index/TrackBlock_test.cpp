#include "main/index/TrackBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/index/Track.h"

using namespace cratel;

namespace {
std::string pathOf(size_t i) { return "/Music/Genre/Artist/" + std::to_string(i) + " Artist - Title (Extended Mix).mp3"; }
}  // namespace

// Tracks outlive the carver and one another in any order; a block goes only with its last
// track, so every survivor still reads as made (a freed block would fault or show garbage).
TEST(TrackBlock, CarvedTracksOutliveTheirCarverAndEachOther) {
    constexpr size_t kCount = 60'000;  // several blocks
    std::vector<TrackPtr> tracks;
    {
        TrackBlock::Carver carver;
        for (size_t i = 0; i < kCount; ++i) {
            const auto tags = i % 3 ? std::nullopt : std::optional<std::string_view>("Déjà Vu");
            tracks.push_back(Track::make(&carver, pathOf(i), 0, int64_t(i), 7, tags, 320, 1280, "8A"));
        }
    }
    for (int pass : {2, 3, 5}) {
        for (size_t i = 0; i < kCount; ++i) {
            if (i % pass == 0 && i % 7 != 0) tracks[i].reset();
        }
        for (size_t i = 0; i < kCount; i += 7) {
            ASSERT_EQ(tracks[i]->path(), pathOf(i));
            ASSERT_EQ(tracks[i]->size(), int64_t(i));
            ASSERT_EQ(tracks[i]->tagKey(), i % 3 ? "" : "deja vu");
            ASSERT_EQ(tracks[i]->musicKey(), "8A");
        }
    }
    tracks.clear();
}

TEST(TrackBlock, ATrackTooLargeForABlockTakesAHeapBlock) {
    TrackBlock::Carver carver;
    std::string path(TrackBlock::kBytes, 'x');
    path.insert(0, "/m/").append(".mp3");
    const TrackPtr big = Track::make(&carver, path, 0, 1, 2);
    const TrackPtr small = Track::make(&carver, "/m/a.mp3", 0, 1, 2);
    EXPECT_EQ(big->path(), path);
    EXPECT_EQ(small->path(), "/m/a.mp3");
}
