// The pattern scan's sixteen- and 32-byte compares against a plain search, at every start
// and end offset, so block ends fall inside, before and after each occurrence.
#include "main/search/PatternScan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "main/index/Fold.h"

namespace cratel {
namespace {

// Counts one text as if it were an index of a single track. A pair is filed under its first byte
// times 256 plus its second, so "ab" counts at 0x6162. The text comes in without its padding, so
// the filler bytes around it are not counted.
SearchKeys::Stats statsOf(const std::string& text) {
    SearchKeys::Stats stats;
    stats.tracks = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        ++stats.bytes[c];
        // Only the byte before decides: the "-" in "a - b" counts as a word start too, since a
        // space precedes it.
        if (i == 0 || !isWordChar(static_cast<uint8_t>(text[i - 1]))) ++stats.wordStarts[c];
        if (i + 1 < text.size()) ++stats.pairs[(c << 8) | static_cast<uint8_t>(text[i + 1])];
    }
    return stats;
}

// Gives the earliest offset where some pattern lies wholly inside [from, to), or `to` when none
// does. `from` must be at least 1, because the word-start check reads the byte before a match.
size_t plainFind(const std::string& padded, const std::vector<PatternScan::Pattern>& patterns, size_t from, size_t to) {
    size_t first = to;
    for (const PatternScan::Pattern& p : patterns) {
        for (size_t at = from; !p.bytes.empty() && at + p.bytes.size() <= to && at < first; ++at) {
            if (padded.compare(at, p.bytes.size(), p.bytes) != 0) continue;
            // The byte before is read even when it lies in front of `from`: a range that starts at
            // the "a" of "xab" still finds no word start there.
            if (p.wordStart && isWordChar(static_cast<uint8_t>(padded[at - 1]))) continue;
            first = at;
        }
    }
    return first;
}

TEST(PatternScan, BothWidthsFindWhatAPlainSearchFinds) {
    const std::string hebrew = "\u05D0\u05E7\u05E4\u05DC\u05D4";  // five two-byte letters
    struct Case {
        std::string text;
        std::vector<PatternScan::Pattern> patterns;
    } cases[] = {
        {"deep house mix/the house of love - housemusic (original mix) house", {{"house", false}}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", {{"ab", false}}},
        {"xab ab xxab-ab_ab.ab1ab" + std::string(40, ' ') + "ab", {{"ab", true}}},
        {"a b c d e f g h i j k l m n o p q r s t u v w x y z a b c", {{"z", true}, {"c", true}}},
        {"acapella acappella a cappella capela " + std::string(30, 'x') + " acapellas",
         {{"acapella", false}, {"acappella", false}, {"capela", false}}},  // none holds another
        {"\u05E9\u05D9\u05E8 " + hebrew + " \u05D5" + hebrew + " " + std::string(25, '.') + hebrew,
         {{hebrew, false}}},
        {"\u05E9\u05D9\u05E8 \u05E2\u05DD \u05D5\u05E2\u05DD" + std::string(33, '-') + "\u05E2\u05DD",
         {{"\u05E2\u05DD", true}}},
        {"the long pattern sits at the very end: 0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl",
         {{"0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl", false}}},
        {std::string(100, 'q'), {{"qqq", false}, {"x", false}}},
        {"nothing to find here at all", {{"absent", false}}},
    };
    const size_t padding = SearchKeys::padding;
    for (const Case& c : cases) {
        const std::string padded = std::string(padding, ' ') + c.text + std::string(padding, '\0');
        const PatternScan scan(c.patterns, statsOf(c.text));
        for (size_t from = padding; from <= padding + c.text.size(); ++from) {
            // Every length up to 8 is tried, then the steps widen: 8, 10, 12, 14, 16, 19, 22.
            // Length 0 is included, where the answer has to be `to`.
            for (size_t to = from; to <= padding + c.text.size(); to += 1 + (to - from) / 8) {
                const size_t expected = plainFind(padded, c.patterns, from, to);
                ASSERT_EQ(scan.find(false, padded.data(), from, to), expected) << c.text << " [" << from << ", " << to << ")";
                if (PatternScan::hasWide()) {
                    ASSERT_EQ(scan.find(true, padded.data(), from, to), expected) << c.text << " [" << from << ", " << to << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace cratel
