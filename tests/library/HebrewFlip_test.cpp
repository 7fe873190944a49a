/*
 * Checks how Hebrew stored in visual order, last letter first, is recognised and put back into
 * reading order. Tables of strings run through HebrewFlip's functions: isReversed weighs where
 * final letter forms stand, hasFinalInsideWord looks for words run together, and flip rebuilds the
 * text. The last test chains isReversed and flip, because flipped text must no longer be judged
 * reversed.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/library/HebrewFlip.h"

using namespace cratel;

namespace {

struct TextCase {
    const char* name;
    std::string text;
    bool expected;
};

// U+05BC (dagesh) after a final letter makes one character that is not in the final-form table.
const std::string kMemSofitWithDagesh = "\u05DD\u05BC";

}  // namespace

TEST(HebrewFlip, IsHebrewLetterLooksAtTheFirstCodePointOfACharacter) {
    EXPECT_TRUE(HebrewFlip::isHebrewLetter("\u05D0"));                // alef
    EXPECT_TRUE(HebrewFlip::isHebrewLetter("\u05EA"));                // tav
    EXPECT_TRUE(HebrewFlip::isHebrewLetter("\u05DA"));                // final kaf
    EXPECT_TRUE(HebrewFlip::isHebrewLetter(kMemSofitWithDagesh));     // letter carrying a point
    EXPECT_FALSE(HebrewFlip::isHebrewLetter("\u05BE"));               // maqaf
    EXPECT_FALSE(HebrewFlip::isHebrewLetter("\u05F3"));               // geresh
    EXPECT_FALSE(HebrewFlip::isHebrewLetter("\u05BC"));               // lone point
    EXPECT_FALSE(HebrewFlip::isHebrewLetter("\uFB2A"));               // presentation form
    EXPECT_FALSE(HebrewFlip::isHebrewLetter("a"));
    EXPECT_FALSE(HebrewFlip::isHebrewLetter(""));
}

// A final form belongs at the end of a word, so one at a word start speaks for visual order. Text
// counts as reversed when fewer words end in a final than start with one: one of each gives false,
// one start and no end gives true. With no finals at all, normal forms of those letters at word
// ends decide, and it takes two of them.
TEST(HebrewFlip, IsReversedJudgesFromWhereFinalFormsStand) {
    const TextCase cases[] = {
        {"empty", "", false},
        {"logical words", "שלום עולם", false},
        {"visual words", "םולש םלוע", true},
        {"no finals, two normal forms at word ends", "בתכמ לפנ", true},
        {"no finals, one normal form at a word end", "בתכמ", false},
        {"single-letter words never count", "ם ן ץ אב", false},
        {"one final at each end: not fewer ends than starts", "שלום םלוע", false},
        {"a Latin letter ends a word", "abםולש", true},
        {"a digit ends a word", "1םולש2", true},
        {"Latin around visual Hebrew", "םולש feat. DJ Noa", true},
        {"a final with a point is no final form", kMemSofitWithDagesh + "ולש " + kMemSofitWithDagesh + "לוע", false},
        {"no Hebrew", "Hello World", false},
        {"ill-formed bytes are read, not trusted", std::string("\xFF") + "םולש \xC0" + "םלוע", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HebrewFlip::isReversed(c.text), c.expected) << c.name;
}

TEST(HebrewFlip, HasFinalInsideWordFindsJoinedWords) {
    const TextCase cases[] = {
        {"empty", "", false},
        {"joined words", "שלוםעולם", true},
        {"final last", "שלום", false},
        {"final first", "םולש", false},
        {"three letters, final in the middle, at the end of the text", "ab שםל", true},
        {"two letters are too short", "םש", false},
        {"a final with a point is no final form", "ש" + kMemSofitWithDagesh + "ל", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HebrewFlip::hasFinalInsideWord(c.text), c.expected) << c.name;
}

// The text is reversed character by character, but a Latin or number run moves as one piece, so
// "2024 abc" keeps its inner order. A lone bracket is swapped for its partner, because reversal
// alone would leave it facing the wrong way. Nothing here depends on Hebrew being present: "abc."
// becomes ".abc", so a caller has to decide first whether to flip.
TEST(HebrewFlip, FlipReversesHebrewAndKeepsLatinRunsAndNumbers) {
    const struct {
        const char* name;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"number and Latin word stay together", "םולש 2024 abc", "2024 abc שלום"},
        {"lone brackets are mirrored", ")אבגד(", ")דגבא("},
        {"brackets around a Latin run", "םולש (feat. DJ)", "(feat. DJ) שלום"},
        {"brackets inside a Latin run stay", "םולש a(b)c", "a(b)c שלום"},
        {"trailing punctuation after a run is reversed on its own", "ab, םולש", "שלום ,ab"},
        {"other numeric characters", "םולש ½", "½ שלום"},
        {"vowel points stay with their letters", "\u05DD\u05D5\u05B9\u05DC\u05E9\u05B8\u05C1",
         "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD"},
        {"maqaf is a character of its own", "ןד־תב", "בת־דן"},
        {"no Hebrew at all", "abc.", ".abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(HebrewFlip::flip(c.stored), c.expected) << c.name;
}

// For these samples flip is its own inverse, so flipping twice must give back the stored bytes.
TEST(HebrewFlip, FlippedVisualTextNoLongerLooksReversed) {
    for (const std::string stored : {"םולש םלוע", "בתכמ לפנ", "םירישה לכ - Artist 2"}) {
        ASSERT_TRUE(HebrewFlip::isReversed(stored)) << stored;
        EXPECT_FALSE(HebrewFlip::isReversed(HebrewFlip::flip(stored))) << stored;
        EXPECT_EQ(HebrewFlip::flip(HebrewFlip::flip(stored)), stored) << stored;
    }
}
