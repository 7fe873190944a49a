// The letter-pair and word summaries may only rule a word or a whole word out of a key where matchToken finds no
// occurrence that scores: anything else would drop a track the literal scoring keeps.
#include "main/index/LetterPairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "main/search/Matching.h"

namespace cratel {
namespace {

const std::string alef = "\u05D0", bet = "\u05D1", hebrewAcapella = "\u05D0\u05E7\u05E4\u05DC\u05D4";

bool mayHold(std::string_view key, std::string_view token) {
    return LetterPairs::mayHold(LetterPairs::ofKey(key), LetterPairs::neededBy(token));
}

bool mayBeWhole(std::string_view key, std::string_view token) {
    const uint16_t bit = LetterPairs::wholeWordBit(token);
    return bit == 0 || (LetterPairs::wordsOf(key) & bit) != 0;
}

TEST(LetterPairs, AKeyWhereATokenScoresMayHoldIt) {
    struct Case {
        const char* why;
        std::string key, token;
    };
    const std::vector<Case> cases = {
        {"whole word", "deep house", "house"},
        {"start of the key", "deephouse", "deep"},
        {"inside a word", "deephouse", "house"},
        {"one letter at a word start", "deep house", "h"},
        {"two letters after a symbol", "(ab)", "ab"},
        {"one letter alone", "x", "x"},
        {"digits", "track 128 bpm", "128"},
        {"a digit at a word start", "a2b 9", "9"},
        {"Hebrew word", "שיר " + hebrewAcapella, hebrewAcapella},
        {"Hebrew letter at a word start", alef + bet + " " + bet, bet},
        {"Hebrew inside a word", "x" + hebrewAcapella, hebrewAcapella.substr(2)},
        {"a token of symbols", "!!! mix", "!!!"},
        {"a token with a symbol inside", "x-ray", "x-r"},
    };
    for (const Case& c : cases) {
        ASSERT_GT(matchToken(c.token, c.key).score, 0) << c.why;
        EXPECT_TRUE(mayHold(c.key, c.token)) << c.why;
    }
}

// Where the summary rules a word out is what makes a scan skip a track; each of these has a
// pair or word start missing from the key.
TEST(LetterPairs, RulesOutWordsWhosePairsOrStartTheKeyLacks) {
    struct Case {
        const char* why;
        std::string key, token;
    };
    const std::vector<Case> cases = {
        {"another word", "deep house", "vocal"},
        {"letters there, not as a pair", "hd pe", "deep"},
        {"one letter only inside words", "addict", "d"},
        {"two letters only inside a word", "uhouse", "ho"},
        {"another Hebrew word", "שיר", hebrewAcapella},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(matchToken(c.token, c.key).score, 0) << c.why;
        EXPECT_FALSE(mayHold(c.key, c.token)) << c.why;
    }
}

// The word summary tells a whole word (14 or 20) from the start of a longer one (10 or 16):
// typing a word, each prefix is mostly the start of longer words.
TEST(LetterPairs, AWholeWordNeedsItsBitAndAPrefixOfOneDoesNot) {
    struct Case {
        const char* why;
        std::string key, token;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"a later whole word", "deep house", "house", true},
        {"the whole first word", "deep house", "deep", true},
        {"a Hebrew whole word", "שיר " + hebrewAcapella, hebrewAcapella, true},
        {"between symbols", "(mix)!", "mix", true},
        {"the start of a later word", "deep house", "hous", false},
        {"the start of the first word", "deep house", "dee", false},
        {"inside a word", "deephouse", "house", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ((matchToken(c.token, c.key).score & 4) != 0, c.whole) << c.why;
        EXPECT_EQ(mayBeWhole(c.key, c.token), c.whole) << c.why;
    }
    // A token holding a symbol spans words, and numbers are left out: nothing rules their whole
    // occurrences out.
    for (const char* token : {"x-ray", "128"}) {
        EXPECT_EQ(LetterPairs::wholeWordBit(token), 0) << token;
        EXPECT_TRUE(mayBeWhole("deep house", token)) << token;
    }
}

// Random keys and tokens over a few letters, Hebrew bytes, digits and separators, so every
// pair and word start is met often.
TEST(LetterPairs, NeverRulesOutATokenThatScoresInRandomKeys) {
    const std::vector<std::string> pieces = {"a", "b", "d", "e", "1", alef, bet, " ", "-", "(", "!"};
    std::mt19937 random(5);
    const auto text = [&](size_t most) {
        std::string s;
        for (size_t n = 1 + random() % most; n > 0; --n) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string key = text(24), token = random() % 2 ? text(4) : key.substr(random() % key.size(), 1 + random() % 4);
        const int score = matchToken(token, key).score;
        const std::string what = "key \"" + key + "\" token \"" + token + "\"";
        if (score > 0) {
            ASSERT_TRUE(mayHold(key, token)) << what;
        }
        if (score & 4) {
            ASSERT_TRUE(mayBeWhole(key, token)) << what;
        }
    }
}

}  // namespace
}  // namespace cratel
