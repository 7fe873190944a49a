#pragma once
// The one text normaliser behind every search key, on the index and on the query side:
// lower case, accents and width variants removed, apostrophe-like characters dropped.
// The exact bytes are the contract between the index and the search.
#include <cstdint>
#include <string>
#include <string_view>

namespace cratel {

// Text that is not valid UTF-8 is folded from a lossily decoded copy.
std::string fold(std::string_view text);

// Whether a byte of folded text belongs to a word: digits, lower-case ASCII letters and every
// byte of a non-ASCII character.
inline bool isWordChar(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || b >= 0x80; }

}  // namespace cratel
