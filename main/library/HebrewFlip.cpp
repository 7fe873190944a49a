/*
 * Cuts text into grapheme clusters, then either judges its runs of Hebrew letters against two
 * small tables or rebuilds it from a reversed list of tokens. isReversed and hasFinalInsideWord
 * share one word walker; flip scans for itself, because it must also keep what stands between the
 * words. No state outlives a call, and the slices point into the Characters object that made them,
 * so that object must outlive them.
 */
#include "main/library/HebrewFlip.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/text/CharacterClass.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel::HebrewFlip {

namespace {

// Each entry of kHasFinal is the code point right after its final form in kFinals: 0x05DA and
// 0x05DB, for instance.
constexpr std::array<char32_t, 5> kFinals = {0x05DA, 0x05DD, 0x05DF, 0x05E3, 0x05E5};
constexpr std::array<char32_t, 5> kHasFinal = {0x05DB, 0x05DE, 0x05E0, 0x05E4, 0x05E6};
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kMirror = {{
    {"(", ")"}, {")", "("}, {"[", "]"}, {"]", "["}, {"{", "}"}, {"}", "{"}, {"<", ">"}, {">", "<"},
}};

char32_t firstCodePoint(std::string_view character) {
    size_t pos = 0;
    return character.empty() ? 0 : text::nextUtf8(character, pos);
}

// The code point when the character is exactly one code point, else 0: the tables compare
// whole characters, so a final letter carrying a vowel point is not a final form.
char32_t soleCodePoint(std::string_view character) {
    size_t pos = 0;
    const char32_t cp = character.empty() ? 0 : text::nextUtf8(character, pos);
    return pos == character.size() ? cp : 0;
}

template <size_t N>
bool isIn(const std::array<char32_t, N>& table, std::string_view character) {
    // Zero, the answer for an empty or composite character, is in neither table and so matches
    // nothing.
    const char32_t cp = soleCodePoint(character);
    for (char32_t entry : table) {
        if (entry == cp) return true;
    }
    return false;
}

bool isLetterOrNumber(std::string_view character) {
    const char32_t cp = firstCodePoint(character);
    return text::isAlphabetic(cp) || text::hasNumericType(cp);
}

std::string_view mirrored(std::string_view character) {
    for (const auto& [from, to] : kMirror) {
        if (character == from) return to;
    }
    return character;
}

// The text's characters; owns the valid UTF-8 copy the slices point into.
struct Characters {
    // Members are initialised in declaration order, so text must stay declared before list.
    explicit Characters(std::string_view in) : text(text::lossyUtf8(in)), list(text::graphemeClusters(text)) {}
    std::string text;
    std::vector<std::string_view> list;
};

using Word = std::vector<std::string_view>;

// Calls `onWord` for every maximal run of Hebrew letters, in order.
template <typename F>
void forEachWord(std::string_view in, F&& onWord) {
    const Characters characters(in);
    Word word;
    for (std::string_view c : characters.list) {
        if (isHebrewLetter(c)) {
            word.push_back(c);
            continue;
        }
        if (!word.empty()) onWord(word);
        word.clear();
    }
    // A word that ends the text has no following character to close it.
    if (!word.empty()) onWord(word);
}

}  // namespace

bool isHebrewLetter(std::string_view character) {
    const char32_t cp = firstCodePoint(character);
    return cp >= 0x05D0 && cp <= 0x05EA;
}

bool isReversed(std::string_view text) {
    int finalFirst = 0, finalLast = 0, normalLast = 0;
    forEachWord(text, [&](const Word& word) {
        // The one letter of a one-letter word is both first and last, so it tells nothing about
        // direction.
        if (word.size() < 2) return;
        finalFirst += isIn(kFinals, word.front());
        finalLast += isIn(kFinals, word.back());
        normalLast += isIn(kHasFinal, word.back());
    });
    if (finalLast < finalFirst) return true;
    // One word ending in an ordinary form is too little evidence, hence two. With finalFirst 1 and
    // finalLast 1 both tests fail and the text counts as in order.
    return finalLast == 0 && normalLast >= 2;
}

bool hasFinalInsideWord(std::string_view text) {
    bool found = false;
    forEachWord(text, [&](const Word& word) {
        // Both ends are left out, so a two-letter word never enters the loop.
        for (size_t i = 1; !found && i + 1 < word.size(); ++i) found = isIn(kFinals, word[i]);
    });
    return found;
}

// With H1 and H2 as Hebrew letters, "H1H2 (DJ 5)" gives the tokens H1, H2, space, ")", "DJ 5",
// "("; read from the back they make "(DJ 5) H2H1".
std::string flip(std::string_view text) {
    const Characters characters(text);
    const std::vector<std::string_view>& list = characters.list;
    std::vector<std::string_view> tokens;
    tokens.reserve(list.size());
    for (size_t i = 0; i < list.size();) {
        const std::string_view c = list[i];
        if (isHebrewLetter(c)) {
            tokens.push_back(c);
            ++i;
        } else if (isLetterOrNumber(c)) {
            // The run ends at its last letter or number, so trailing spaces and punctuation become
            // tokens of their own: "abc 12 -" gives "abc 12", " " and "-".
            size_t last = i;
            for (size_t j = i + 1; j < list.size() && !isHebrewLetter(list[j]); ++j) {
                if (isLetterOrNumber(list[j])) last = j;
            }
            // The slices lie end to end in one string, so a single view can span the run with its
            // inner punctuation.
            const char* begin = c.data();
            const char* end = list[last].data() + list[last].size();
            tokens.emplace_back(begin, static_cast<size_t>(end - begin));
            i = last + 1;
        } else {
            tokens.push_back(mirrored(c));
            ++i;
        }
    }
    std::string out;
    out.reserve(characters.text.size());
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) out.append(*it);
    return out;
}

}  // namespace cratel::HebrewFlip
