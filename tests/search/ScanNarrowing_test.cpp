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

    narrowing.remember({{"hou", false}}, {1, 5, 9}, false);
    ASSERT_NE(narrowing.tracksFor({{"house"}}), nullptr);
    EXPECT_EQ(*narrowing.tracksFor({{"house"}}), (std::vector<uint32_t>{1, 5, 9}));
    EXPECT_NE(narrowing.tracksFor({{"deep"}, {"house"}}), nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"ho"}}), nullptr);  // a backspace
    EXPECT_EQ(narrowing.tracksFor({{"deep"}}), nullptr);

    // "house deep": "deep" drove the narrowed scan; both words now have to be there.
    narrowing.remember({{"deep", false}}, {5}, true);
    EXPECT_NE(narrowing.tracksFor({{"house"}, {"deep"}}), nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"deep"}}), nullptr);
    EXPECT_EQ(narrowing.tracksFor({{"house"}}), nullptr);

    // A full scan starts over.
    narrowing.remember({{"deep", false}}, {2, 5}, false);
    EXPECT_NE(narrowing.tracksFor({{"deep"}}), nullptr);

    narrowing.forget();
    EXPECT_EQ(narrowing.tracksFor({{"deep"}}), nullptr);
}

}  // namespace
}  // namespace cratel
