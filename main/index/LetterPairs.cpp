#include "main/index/LetterPairs.h"

#include <algorithm>

#include "main/index/Fold.h"

namespace cratel::LetterPairs {

namespace {

// A word start is the pair of a separator and its first byte: no two word bytes make that pair.
constexpr uint8_t wordStart = ' ';

uint64_t bit(uint8_t a, uint8_t b) {
    const uint64_t pair = (uint64_t{a} << 8) | b;
    return uint64_t{1} << ((pair * 0x9E3779B97F4A7C15ull) >> 58);
}

uint16_t wordBit(std::string_view word) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : word) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    return static_cast<uint16_t>(1u << ((hash * 0x9E3779B97F4A7C15ull) >> 60));
}

// Numbers (track numbers, years, counters) fill a name's summary and are seldom typed whole:
// they are left out of it, and no summary rules a whole number out.
bool numeral(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool wordByte(std::string_view s, size_t i) { return i < s.size() && isWordChar(static_cast<uint8_t>(s[i])); }

}  // namespace

uint64_t ofKey(std::string_view key) {
    uint64_t bits = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        if (!wordByte(key, i)) continue;
        const auto here = static_cast<uint8_t>(key[i]);
        if (i == 0 || !wordByte(key, i - 1)) bits |= bit(wordStart, here);
        if (wordByte(key, i + 1)) bits |= bit(here, static_cast<uint8_t>(key[i + 1]));
    }
    return bits;
}

// Every occurrence holds the token's pairs of word bytes; one of one or two bytes counts only
// at the start of a word.
uint64_t neededBy(std::string_view token) {
    uint64_t bits = 0;
    if (token.size() < 3 && wordByte(token, 0)) bits |= bit(wordStart, static_cast<uint8_t>(token[0]));
    for (size_t i = 0; i + 1 < token.size(); ++i) {
        if (wordByte(token, i) && wordByte(token, i + 1)) {
            bits |= bit(static_cast<uint8_t>(token[i]), static_cast<uint8_t>(token[i + 1]));
        }
    }
    return bits;
}

uint16_t wordsOf(std::string_view key) {
    uint16_t bits = 0;
    for (size_t i = 0; i < key.size();) {
        if (!wordByte(key, i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (wordByte(key, end)) ++end;
        if (!numeral(key.substr(i, end - i))) bits |= wordBit(key.substr(i, end - i));
        i = end;
    }
    return bits;
}

uint16_t wholeWordBit(std::string_view token) {
    for (size_t i = 0; i < token.size(); ++i) {
        if (!wordByte(token, i)) return 0;
    }
    return token.empty() || numeral(token) ? 0 : wordBit(token);
}

}  // namespace cratel::LetterPairs
