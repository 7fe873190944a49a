// When the tracks one scan found may stand in for all tracks in the next.
#include <gtest/gtest.h>

#include "main/search/ScanNarrowing.h"

namespace cratel {
namespace {

using Condition = ScanNarrowing::Condition;

TEST(ScanNarrowing, AWordImpliesAConditionOnlyWhereEverySpellingHoldsOneOfItsPatterns) {
    const std::string hebrewHouse = "\u05D1\u05D9\u05EA";
    struct Case {
        Alternatives word;
        Condition condition;
        bool implied;
    } cases[] = {
        {{"house"}, {{"hous", false}}, true},
        {{"house"}, {{"ous", false}}, true},
        {{"hous"}, {{"house", false}}, false},
        {{"house"}, {{"ho", true}}, false},  // "house" may lie inside a word, "ho" counts only at its start
        {{"ho"}, {{"h", true}}, true},
        {{"ho"}, {{"o", true}}, false},
        {{"ho"}, {{"ho", false}}, true},
        {{"acapella", "acappella"}, {{"acap", false}}, true},
        {{"acapella", "capella"}, {{"acap", false}}, false},
        {{"acapella", "capella"}, {{"acap", false}, {"cap", false}}, true},
        {{hebrewHouse + "\u05D5"}, {{hebrewHouse, false}}, true},
        {{hebrewHouse}, {{hebrewHouse.substr(0, 3), false}}, true},  // a torn character is still a byte pattern
        {{"house"}, {}, false},
        {{}, {{"h", false}}, false},
        {{"house"}, {{"", false}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanNarrowing::implies(c.word, c.condition), c.implied)
            << c.word.size() << " spellings, first " << (c.word.empty() ? "" : c.word[0]);
    }
}

TEST(ScanNarrowing, KeptTracksServeOnlyQueriesThatImplyEveryCondition) {
    ScanNarrowing narrowing;
    EXPECT_EQ(narrowing.tracksFor({{"house"}}), nullptr);

    narrowing.remember({{"hou", false}}, {1, 5, 9}, nullptr);
    ASSERT_NE(narrowing.tracksFor({{"house"}}), nullptr);
    EXPECT_EQ(*narrowing.tracksFor({{"house"}}), (std::vector<uint32_t>{1, 5, 9}));
    EXPECT_NE(narrowing.tracksFor({{"deep"}, {"house"}}), nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"ho"}}), nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"deep"}}), nullptr);

    // "hou deep": "deep" drove the narrowed scan, so both words have to be there.
    narrowing.remember({{"deep", false}}, {5}, narrowing.tracksFor({{"hou"}, {"deep"}}));
    EXPECT_EQ(*narrowing.tracksFor({{"hou"}, {"deep"}}), (std::vector<uint32_t>{5}));
    EXPECT_EQ(narrowing.tracksFor({{"deep"}}), nullptr);
    // A backspace back to "hou d" finds the tracks "hou" kept.
    EXPECT_EQ(*narrowing.tracksFor({{"hou"}, {"d"}}), (std::vector<uint32_t>{1, 5, 9}));

    // A scan over all tracks needs only its own word.
    narrowing.remember({{"deep", false}}, {2, 5}, nullptr);
    EXPECT_EQ(*narrowing.tracksFor({{"deep"}}), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(*narrowing.tracksFor({{"hou"}, {"deep"}}), (std::vector<uint32_t>{5}));  // the fewest

    // Only the latest few are kept.
    for (const char* word : {"aaa", "bbb", "ccc", "ddd"}) narrowing.remember({{word, false}}, {7}, nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"house"}}), nullptr);
    EXPECT_NE(narrowing.tracksFor({{"ddd"}}), nullptr);

    narrowing.forget();
    EXPECT_EQ(narrowing.tracksFor({{"ddd"}}), nullptr);
}

// A narrowed scan is driven by a word its tracks are not all known to hold, so the next
// keystroke finds fewer: "deep" kept, then "deep h" must look for "h".
TEST(ScanNarrowing, KeptTracksHoldTheWordsTheirConditionsGuarantee) {
    ScanNarrowing narrowing;
    narrowing.remember({{"deep", false}}, {1, 5, 9}, nullptr);
    const std::vector<uint32_t>* kept = narrowing.tracksFor({{"deep"}, {"h"}});
    ASSERT_NE(kept, nullptr);
    const struct {
        Alternatives word;
        bool held;
    } cases[] = {
        {{"deep"}, true},
        {{"dee"}, true},
        {{"ee"}, false},  // two letters count only at a word's start
        {{"deeper"}, false},
        {{"h"}, false},
        {{"dep", "deep"}, true},
        {{"dee", "dep"}, true},
        {{"dep", "hou"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(narrowing.holds(kept, c.word), c.held) << c.word[0];
    const std::vector<uint32_t> other{1};
    EXPECT_FALSE(narrowing.holds(&other, {"deep"}));  // not a kept set
    EXPECT_FALSE(narrowing.holds(nullptr, {"deep"}));
}

}  // namespace
}  // namespace cratel
