#pragma once
// Text handling shared by the tag readers: 8-bit legacy decoding, trimming and the final
// cleaning of the collected values into one search text.
#include <string>
#include <string_view>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

// Most user-perceived characters kept in the tag text.
inline constexpr size_t maxTagCharacters = 400;

// Space, tab and the other Unicode space separators; with `lineBreaks`, line breaks too.
bool isSpaceLike(char32_t c, bool lineBreaks = false);
// Trims the characters isSpaceLike accepts from both ends.
std::string_view trimSpaces(std::string_view utf8, bool lineBreaks = false);

// 8-bit text of unstated code page: the Latin-1 reading, and when the bytes fall where
// Windows-1255 keeps its Hebrew letters, that reading too, after one space.
std::string legacy(std::string_view bytes);

// Full Unicode lower case (locale-independent), with an ASCII fast path.
std::string lowerCase(std::string_view utf8);
// Full Unicode upper case (locale-independent), with an ASCII fast path.
std::string upperCase(std::string_view utf8);

// Control and format characters become spaces, values are trimmed, empty values and
// case-insensitive repeats dropped, the rest joined by spaces and cut to 400 characters.
std::string clean(const Texts& texts);

}  // namespace cratel::TagReader
