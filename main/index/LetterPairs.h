#pragma once
// A 64-bit summary of a folded key: one bit per pair of adjacent word bytes and per byte that
// starts a word, hashed. A token can match in a key only if every bit it needs is set, so a
// scan can tell that a word is missing from a file name without reading the name. Bytes, not
// letters, are hashed, so any script is summed up the same way.
#include <cstdint>
#include <string_view>

namespace cratel::LetterPairs {

uint64_t ofKey(std::string_view key);

// The bits set in every key where matchToken gives `token` a score; 0 when it needs none.
uint64_t neededBy(std::string_view token);

inline bool mayHold(uint64_t keyPairs, uint64_t needed) { return (needed & ~keyPairs) == 0; }

// A 16-bit summary of a key's whole words (runs of word bytes) other than numbers, hashed: a
// token of word bytes is a whole word there, with a separator or an end on both sides, only if
// its bit is set.
uint16_t wordsOf(std::string_view key);

// The bit a whole-word occurrence of `token` needs; 0 when the token is a number or holds a
// byte that is not a word byte, so no summary can rule its whole words out.
uint16_t wholeWordBit(std::string_view token);

}  // namespace cratel::LetterPairs
