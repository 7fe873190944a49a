/*
 * Checks which folded track keys a list of excluded words hides. Each test turns the entries into
 * phrases with ExcludedWords::blockedPhrases, some also passing query words that can lift a
 * phrase, and the hiding tests hand the phrases to ExcludedWords::isBlocked with four separate
 * texts or a Track. Keys are written already folded, while excluded entries may come in raw case.
 * No state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "main/index/Fold.h"
#include "main/index/Track.h"
#include "main/search/ExcludedWords.h"
#include "main/search/Spellings.h"

namespace cratel {
namespace {

using ExcludedWords::Phrase;

const std::string hebrewAcapella = "\u05D0\u05E7\u05E4\u05DC\u05D4";
const std::string hebrewInstrumental = "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05DC";
const std::string hebrewInstrumentalY = hebrewInstrumental + "\u05D9";
const std::string hebrewWith = "\u05E2\u05DD";
const std::string hebrewAtTheEnd = "\u05D1\u05E1\u05D5\u05E3";
const std::string hebrewAnd = "\u05D5";

// Folding comes first because Spellings::alternatives knows only folded words. A grouped word
// becomes its whole group, any other word a list holding just itself.
std::vector<Alternatives> query(std::initializer_list<const char*> words) {
    std::vector<Alternatives> q;
    for (const char* w : words) q.push_back(Spellings::alternatives(fold(w)));
    return q;
}

// Whether the excluded entries hide a track with this folded file-name key.
bool hides(const std::vector<std::string>& excluded, const std::string& key) {
    // Only the file-name key carries text here, so it alone decides the result. The empty query
    // means no phrase is lifted.
    return ExcludedWords::isBlocked(key, "", "", "", ExcludedWords::blockedPhrases(excluded, {}));
}

TEST(ExcludedWords, GroupWordsSpareFullSongMentions) {
    struct Case {
        std::string key;
        bool hidden;
    };
    // A group word is spared next to certain neighbours, such as "with" or "plus" before it, or
    // "intro" or "out" after it. One occurrence without such a neighbour is enough to hide: in
    // "song (acapella) acapella intro" the second is spared, the first is not.
    const std::vector<Case> table = {
        {"song (acapella)", true},
        {"song (with acapella intro)", false},
        {"song (acapella intro)", false},
        {"song - accapella out", false},
        {"song plus a cappella", false},
        {"song w/ acapella", true},
        {"acapellas/song", true},
        {"acapellaversion", true},
        {"song (acapella) acapella intro", true},
        {"song", false},
    };
    for (const Case& c : table) EXPECT_EQ(hides({"acapella"}, c.key), c.hidden) << c.key;
}

// A shorter group member inside a longer one ("capella" in "acapella") is part of that
// word, not an occurrence of its own.
TEST(ExcludedWords, AMemberInsideALongerMemberIsJudgedAsTheLongerWord) {
    struct Case {
        std::string excluded, key;
        bool hidden;
    };
    // If "capella" in "with acapella" were judged alone, the letter before it would stand between
    // it and "with", and the track would be hidden. In "xcapella" no longer member covers it, so
    // that is just what happens.
    const std::vector<Case> table = {
        {"acapella", "song (with acapella)", false},
        {"acapella", "song (with accappella)", false},
        {"acapella", "song (acapella version)", true},
        {"acapella", "song (with xcapella)", true},
        {"instrumental", "song (with instrumentale)", false},
        {"instrumental", "song (instrumentale)", true},
        {"instrumental", "song " + hebrewWith + " " + hebrewInstrumentalY, false},
        {"instrumental", "song " + hebrewInstrumentalY + " " + hebrewAtTheEnd, false},
        {"instrumental", "song " + hebrewInstrumentalY, true},
    };
    for (const Case& c : table) EXPECT_EQ(hides({c.excluded}, c.key), c.hidden) << c.excluded << " / " << c.key;
}

TEST(ExcludedWords, HebrewMentionsAndGluedPrefixLetters) {
    EXPECT_FALSE(hides({hebrewAcapella}, "song " + hebrewAcapella + " " + hebrewAtTheEnd));
    EXPECT_FALSE(hides({hebrewAcapella}, "song " + hebrewWith + " " + hebrewAcapella));
    // Glued to a prefix letter: no word before it, but the occurrence counts.
    EXPECT_TRUE(hides({hebrewAcapella}, "song " + hebrewAnd + hebrewAcapella));
    // The glued letter does not stop the check of the following word, which still spares the
    // occurrence.
    EXPECT_FALSE(hides({hebrewAcapella}, "song " + hebrewAnd + hebrewAcapella + " " + hebrewAtTheEnd));
    // Excluding the English word hides the Hebrew spelling too.
    EXPECT_TRUE(hides({"Acapella"}, "song " + hebrewAcapella));
}

TEST(ExcludedWords, InstrumentalPluralsAndFolders) {
    EXPECT_TRUE(hides({"instrumental"}, "song (instrumental)"));
    EXPECT_TRUE(hides({"instrumental"}, "song (instrumentals)"));
    EXPECT_FALSE(hides({"instrumental"}, "song with instrumental outro"));
    const auto phrases = ExcludedWords::blockedPhrases({"instrumental"}, {});
    // The word stands only in the folder name, so this passes only if the folder is searched as
    // well as the file name.
    const auto track = Track::make("/Music/Instrumentals/Song.mp3", 0, 1, 0);
    EXPECT_TRUE(ExcludedWords::isBlocked(*track, "", phrases));
}

// Words outside the spelling groups ignore word boundaries and neighbours: "edit" is found in
// "credit". A space inside the word still breaks the match.
TEST(ExcludedWords, OtherWordsArePlainSubstrings) {
    EXPECT_TRUE(hides({"Intro"}, "song (intro)"));
    EXPECT_TRUE(hides({"Intro"}, "introspection"));
    EXPECT_TRUE(hides({"edit"}, "credit"));
    EXPECT_TRUE(hides({"clean"}, "cleaner"));
    EXPECT_FALSE(hides({"clean"}, "clea n"));
}

TEST(ExcludedWords, EveryWordOfAPhraseMustBeFoundSomewhere) {
    // The entry gives two words, and each may be found in a different text: "radio" in the file
    // name and "edit" in the library title hide the track together. With "edit" nowhere, the track
    // stays visible.
    const auto phrases = ExcludedWords::blockedPhrases({"Radio Edit"}, {});
    EXPECT_TRUE(ExcludedWords::isBlocked("song (radio edit)", "", "", "", phrases));
    EXPECT_TRUE(ExcludedWords::isBlocked("song radio", "", "", "x edit", phrases));  // library title
    EXPECT_TRUE(ExcludedWords::isBlocked("song", "radio/hits", "edit", "", phrases));
    EXPECT_FALSE(ExcludedWords::isBlocked("song (radio)", "", "", "", phrases));
}

TEST(ExcludedWords, ANamedWordOrItsBeginningLiftsThePhrase) {
    struct Case {
        std::string excluded;
        std::vector<Alternatives> query;
        bool kept;
    };
    // Here kept means the phrase still blocks. Naming one word lifts the whole phrase, as "acap"
    // does for "A Cappella", and any spelling of the group will do: "cap" begins "cappella". Two
    // letters or fewer lift nothing, even when "a" equals a word of the phrase. "introspection"
    // lifts "Intro" because it begins with it.
    const std::vector<Case> table = {
        {"Intro", query({"intro"}), false},
        {"Intro", query({"introspection"}), false},
        {"Intro", query({"in"}), true},
        {"acapella", query({"acap"}), false},
        {"acapella", query({"acapella"}), false},
        {"acapella", query({"cappella"}), false},
        {"acapella", query({"accapella", "mix"}), false},
        {"acapella", query({"cap"}), false},
        {"acapella", query({"ac"}), true},
        {"A Cappella", query({"acap"}), false},
        {"A Cappella", query({"a"}), true},
        {"acapella", query({"house"}), true},
    };
    for (const Case& c : table) {
        // One entry gives at most one phrase, so the size is 1 when it survives and 0 when it is
        // lifted.
        EXPECT_EQ(ExcludedWords::blockedPhrases({c.excluded}, c.query).size(), c.kept ? 1u : 0u) << c.excluded;
    }
}

TEST(ExcludedWords, PhrasesKeepTheirOrderAndDropEntriesWithoutWords) {
    const auto phrases = ExcludedWords::blockedPhrases({"!!!", "A Cappella", "", "radio edit"}, {});
    // "!!!" and the empty entry hold no word to look for and leave no phrase, so "A Cappella"
    // moves to index 0 and "radio edit" to index 1. The size is asserted first because the lines
    // below index into the list.
    ASSERT_EQ(phrases.size(), 2u);
    ASSERT_EQ(phrases[0].size(), 2u);
    EXPECT_EQ(phrases[0][0], (Alternatives{"a"}));
    // "cappella" widens to its whole group, while "a" before it stays a single plain word.
    EXPECT_EQ(phrases[0][1], Spellings::groups()[0]);
    EXPECT_EQ(phrases[1], (Phrase{{"radio"}, {"edit"}}));
    // "a" is a plain substring test: nearly every key holds one.
    EXPECT_TRUE(ExcludedWords::isBlocked("bad cappella", "", "", "", phrases));
    // Neither phrase is complete: "song" holds no "a", and neither "radio" nor "edit".
    EXPECT_FALSE(ExcludedWords::isBlocked("song", "", "", "", phrases));
}

}  // namespace
}  // namespace cratel
