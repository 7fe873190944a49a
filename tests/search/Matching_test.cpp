/*
 * Checks the path from typed text to a score. QueryWords cuts the text into words and comment
 * words, Spellings widens a word to its group of spellings, and matchToken and matchAny return the
 * score and byte offset of the best occurrence in a folded key. The tables fix exact scores, so a
 * change to the scoring shows up here.
 */
#include <gtest/gtest.h>

#include "main/index/Fold.h"
#include "main/search/Matching.h"
#include "main/search/QueryWords.h"
#include "main/search/Spellings.h"

namespace cratel {

// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of
// MatchResult and not in the unnamed one below.
void PrintTo(const MatchResult& m, std::ostream* os) { *os << "(" << m.score << ", " << m.position << ")"; }

namespace {

using Strings = std::vector<std::string>;

const std::string hebrewAcapella = "\u05D0\u05E7\u05E4\u05DC\u05D4";
const std::string hebrewInstrumental = "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05DC";

TEST(QueryWords, SplitsAtTheFirstHash) {
    struct Case {
        std::string query, words, comments;
    };
    // Later hashes become spaces, so "#a#b" gives the comment words "a b". The space before the
    // first hash stays in the words part.
    for (const Case& c : std::vector<Case>{{"deep house #vocal dub", "deep house ", "vocal dub"},
                                           {"#a#b", "", "a b"},
                                           {"tech#", "tech", ""},
                                           {"no hash here", "no hash here", ""}}) {
        const auto [words, comments] = QueryWords::splitHashtags(c.query);
        EXPECT_EQ(words, c.words) << c.query;
        EXPECT_EQ(comments, c.comments) << c.query;
    }
}

TEST(QueryWords, TokensAreRunsOfWordBytesOfTheFoldedText) {
    // Folding removes the apostrophe, so "Don't" stays one token, while the slash and the hyphen
    // in the next cases separate words.
    EXPECT_EQ(QueryWords::tokenize("Don't Wait (Club Remix)"), (Strings{"dont", "wait", "club", "remix"}));
    EXPECT_EQ(QueryWords::tokenize("Drum/Bass"), (Strings{"drum", "bass"}));
    EXPECT_EQ(QueryWords::tokenize("Déjà-Vu 2"), (Strings{"deja", "vu", "2"}));
    EXPECT_TRUE(QueryWords::tokenize("!!!").empty());
    EXPECT_TRUE(QueryWords::tokenize("").empty());
    // A Hebrew prefix letter glued to a word stays one token.
    EXPECT_EQ(QueryWords::tokenize("\u05D5" + hebrewAcapella), (Strings{"\u05D5" + hebrewAcapella}));
}

// Text such as "!!!" has no word bytes and gives no ordinary token, but here it stays searchable
// as a single piece.
TEST(QueryWords, SymbolTokensSplitOnlyAtSpacesAndTabs) {
    EXPECT_EQ(QueryWords::symbolTokens("!!!"), (Strings{"!!!"}));
    EXPECT_EQ(QueryWords::symbolTokens(" (  -\t& "), (Strings{"(", "-", "&"}));
    EXPECT_TRUE(QueryWords::symbolTokens(" \t  ").empty());
}

TEST(Spellings, GroupsHoldTheFoldedWordsInOrder) {
    const auto& groups = Spellings::groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 12u);
    EXPECT_EQ(groups[1].size(), 8u);
    EXPECT_EQ(groups[0].front(), "acapella");
    EXPECT_EQ(groups[0][8], hebrewAcapella);
    EXPECT_EQ(groups[1][5], hebrewInstrumental);
    for (const auto& group : groups) {
        // Lookups compare folded words with the members exactly, so a member that folding would
        // change could never be found.
        for (const auto& member : group) EXPECT_EQ(fold(member), member);
    }
}

TEST(Spellings, OnlyExactMembersGetTheirGroup) {
    EXPECT_EQ(Spellings::alternatives("cappella"), Spellings::groups()[0]);
    EXPECT_EQ(Spellings::alternatives(hebrewInstrumental), Spellings::groups()[1]);
    // A mere beginning or a plural is not a member and comes back alone, without the other
    // spellings.
    EXPECT_EQ(Spellings::alternatives("acap"), (Strings{"acap"}));
    EXPECT_EQ(Spellings::alternatives("acapellas"), (Strings{"acapellas"}));
    EXPECT_TRUE(Spellings::isGrouped("instrumetal"));
    EXPECT_FALSE(Spellings::isGrouped("acap"));
    EXPECT_FALSE(Spellings::isGrouped("Acapella"));  // query words arrive folded
}

TEST(Matching, WordBytesAreDigitsLowerCaseAndNonAscii) {
    // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b) {
        const bool expected = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || b >= 0x80;
        EXPECT_EQ(isWordChar(static_cast<uint8_t>(b)), expected) << b;
    }
}

TEST(Matching, TokenScoresByPlaceOfTheBestOccurrence) {
    struct Case {
        std::string token, key;
        MatchResult expected;
    };
    // The scores are 20 for a whole word at the start of the key, 16 for the beginning of a longer
    // one there, 14 and 10 for the same at a later word, and 3 inside a word. Offsets count bytes:
    // one Hebrew letter takes two, so the glued word is found at 2. The hyphen in "a-b" follows a
    // letter and is too short for the mid-word score.
    const std::vector<Case> cases = {
        {"mix", "mix", {20, 0}},
        {"mix", "mixtape", {16, 0}},
        {"mix", "the mix", {14, 4}},
        {"mix", "the mixtape", {10, 4}},
        {"mix", "remix", {3, 2}},
        {"mix", "remix mix", {14, 6}},             // the mid-word 3 is replaced
        {"mix", "the mixtape mix", {14, 12}},      // a 10 does not stop the scan
        {"mix", "a mixa mixb", {10, 2}},           // equal scores keep the earliest
        {"mix", "remix premix", {3, 2}},
        {"dj", "ddj", {0, -1}},                    // inside a word, too short to count
        {"mix", "mi", {0, -1}},                    // longer than the key
        {"", "mix", {0, -1}},
        {"x", "x-ray", {20, 0}},
        {"2", "track2", {0, -1}},
        {"2", "track 2", {14, 6}},
        {"-", "a - b", {14, 2}},
        {"-", "a-b", {0, -1}},
        {hebrewAcapella, "\u05D5" + hebrewAcapella, {3, 2}},
        {hebrewAcapella, "song " + hebrewAcapella, {14, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(matchToken(c.token, c.key), c.expected) << c.token << " in " << c.key;
}

TEST(Matching, AnyAlternativeKeepsTheEarliestOfTheBest) {
    const Strings both = {"acapella", "accapella"};
    EXPECT_EQ(matchAny(both, "accapella"), (MatchResult{20, 0}));
    // The first spelling scores 20 at the start; the second, a whole word at offset 9, reaches
    // only 14.
    EXPECT_EQ(matchAny(both, "acapella accapella"), (MatchResult{20, 0}));
    // Ties go to the earlier alternative, wherever the later one was found.
    EXPECT_EQ(matchAny({"mixtape", "mix"}, "the mix mixtape"), (MatchResult{14, 8}));
    // Both words score 14, so "mix" wins by being listed first, although "the" stands earlier in
    // the key. In the next case "the" opens the key and its 20 beats that order.
    EXPECT_EQ(matchAny({"mix", "the"}, "a the mix"), (MatchResult{14, 6}));
    EXPECT_EQ(matchAny({"mix", "the"}, "the mix"), (MatchResult{20, 0}));
    EXPECT_EQ(matchAny({}, "mix"), (MatchResult{0, -1}));
}

}  // namespace
}  // namespace cratel
