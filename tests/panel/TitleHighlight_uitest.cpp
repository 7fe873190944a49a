// Which part of a title each query word marks.
#include <gtest/gtest.h>

#include "main/panel/TitleHighlight.h"

namespace cratel {
namespace {

using TitleHighlight::Range;

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(int(c));
    return out;
}

TEST(TitleHighlight, MarksTheFirstOccurrenceThatStartsAWord) {
    struct Case {
        std::u16string title;
        std::vector<std::string> tokens;
        std::vector<Range> marks;
    };
    const std::vector<Case> cases = {
        {u"Deep House Mix", {"house"}, {{5, 5}}},
        {u"Lighthouse House", {"house"}, {{11, 5}}},
        {u"Lighthouse", {"house"}, {{5, 5}}},                      // no word starts with it: the first one
        {u"Lighthouse Greenhouse House", {"house"}, {{22, 5}}},    // every inner one is passed over
        {u"Lighthouse Greenhouse", {"house"}, {{5, 5}}},
        {u"2House House", {"house"}, {{7, 5}}},                    // a digit joins a word
        {u"(House) Mix", {"house"}, {{1, 5}}},                     // punctuation does not
        {u"HOUSE", {"HoUsE"}, {{0, 5}}},
        {u"Drum and Bass", {"bass", "drum", "jungle"}, {{9, 4}, {0, 4}}},  // token order; a missing one marks nothing
        {u"Café del Mar", {"cafe"}, {{0, 4}}},
        {u"cafe del mar", {"café"}, {{0, 4}}},
        {u"CAFE\u0301 del Mar", {"cafe"}, {{0, 5}}},               // the combining accent belongs to the E
        {u"\uFF28\uFF2F\uFF35\uFF33\uFF25 Music", {"house"}, {{0, 5}}},  // full-width letters
        {u"Straße Mix", {"strasse"}, {{0, 6}}},                    // one letter folding to two
        {u"שָׁלוֹם עולם", {"שלום"}, {{0, 7}}},                        // points are ignored and kept
        {u"🎵House", {"house"}, {{2, 5}}},                          // UTF-16 positions; a surrogate is a space
        {u"\xD800house", {"house"}, {{1, 5}}},                      // so is a lone one
        {u"House", {"", "x"}, {}},
        {u"", {"house"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleHighlight::find(c.title, c.tokens), c.marks) << utf8(c.title);
}

TEST(TitleHighlight, MarksFollowTheTextLeftWhenATitleIsShortened) {
    // "Deep House Mix Extended" (23 units) shown as its first 7 and last 6: "Deep Ho…tended".
    const std::vector<Range> marks = {{5, 5}, {15, 8}, {0, 4}, {10, 5}};
    const std::vector<Range> kept = {{5, 2}, {8, 6}, {0, 4}};
    EXPECT_EQ(TitleHighlight::afterEliding(marks, 23, 7, 6), kept);
}

TEST(TitleHighlight, Utf16KeepsPairsAndReplacesBrokenBytes) {
    EXPECT_EQ(TitleHighlight::utf16("a🎵é"), u"a🎵é");
    EXPECT_EQ(TitleHighlight::utf16("a\xFF" "b"), u"a\uFFFDb");
}

}  // namespace
}  // namespace cratel
