#include "main/index/SearchKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "main/index/Fold.h"
#include "main/index/LetterPairs.h"

using namespace cratel;

namespace {

// Byte, word-start and pair counts over the keys of every `stride`-th track, one byte at a time.
SearchKeys::Stats countedOneByOne(const SearchKeys& keys, size_t stride) {
    SearchKeys::Stats stats;
    const auto* b = reinterpret_cast<const uint8_t*>(keys.bytes());
    for (size_t i = 0; i < keys.size(); i += stride) {
        ++stats.tracks;
        for (uint64_t p = keys.trackStart(i); p < keys.trackStart(i + 1); ++p) {
            ++stats.bytes[b[p]];
            ++stats.pairs[(b[p] << 8) | b[p + 1]];
            if (!isWordChar(b[p - 1])) ++stats.wordStarts[b[p]];
        }
    }
    return stats;
}

}  // namespace

// The sample is counted in parts on several threads: the sums must be those of one pass, for a
// table small enough to sample every track and for one large enough to sample some.
TEST(SearchKeys, TheSampledCountsAreThoseOfOnePassOverTheSample) {
    struct Case {
        const char* name;
        size_t tracks;
    };
    for (const Case& c : {Case{"a table sampled whole", 20'000}, Case{"a table sampled in part", 100'000}}) {
        SCOPED_TRACE(c.name);
        std::vector<TrackPtr> tracks;
        for (size_t i = 0; i < c.tracks; ++i) {
            const std::string n = std::to_string(i);
            const std::string path = "/Music/Genre " + std::to_string(i % 7) + "/Artist Name " + n + "/Album Title Of " +
                                     std::to_string(i % 97) + "/" + n + " Track Title Über " + n + ".mp3";
            tracks.push_back(Track::make(path, 0, int64_t(i), 0,
                                         std::optional<std::string_view>(i % 3 ? "Deep House Groove Remix, Extended Version by the Artist Name Himself" : "Live Set")));
        }
        const SearchKeys keys(tracks, {}, {});
        const SearchKeys::Stats& stats = keys.stats();
        ASSERT_GT(stats.tracks, 0u);
        const size_t stride = (keys.size() + stats.tracks - 1) / stats.tracks;
        const SearchKeys::Stats expected = countedOneByOne(keys, stride);
        EXPECT_EQ(stats.tracks, expected.tracks);
        EXPECT_EQ(stats.bytes, expected.bytes);
        EXPECT_EQ(stats.wordStarts, expected.wordStarts);
        EXPECT_TRUE(stats.pairs == expected.pairs);
    }
}

// The file-name summaries are filled by several threads, a slice each: every track must get
// the one of its own name, in a table of several slices.
TEST(SearchKeys, EachTrackHoldsTheFactsOfItsOwnFileName) {
    std::vector<TrackPtr> tracks;
    const std::vector<std::string> words = {"deep", "house", "\u05D0\u05E7\u05E4\u05DC\u05D4", "mix", "x", "2024", "", "ab"};
    for (size_t i = 0; i < 100'000; ++i) {
        std::string name = words[i % words.size()] + " " + std::to_string(i) + " " + words[i / 7 % words.size()];
        if (i % 1000 == 5) name = "ab";         // shorter than the head
        if (i % 1000 == 6) name.resize(300, 'z');  // longer than the length holds
        tracks.push_back(Track::make("/Music/" + words[i / 3 % words.size()] + "/" + name + ".mp3", 0, 1, 0, std::nullopt));
    }
    const SearchKeys keys(tracks, {}, {});
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string_view name = keys.key(i, SearchKeys::Name);
        const SearchKeys::NameFacts& facts = keys.nameFacts(i);
        ASSERT_EQ(facts.pairs, LetterPairs::ofKey(name)) << "track " << i;
        ASSERT_EQ(facts.words, LetterPairs::wordsOf(name)) << "track " << i;
        std::string head(name.substr(0, 3));
        head.resize(4, '\0');
        uint32_t expectedHead = 0;
        std::memcpy(&expectedHead, head.data(), 4);
        ASSERT_EQ(facts.head, expectedHead) << "track " << i;
        ASSERT_EQ(facts.length, std::min<size_t>(name.size(), SearchKeys::maxLength)) << "track " << i;
    }
}
