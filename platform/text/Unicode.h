#pragma once
// Unicode services on ICU, over UTF-8 text. Ill-formed input is read as U+FFFD.
#include <string>
#include <string_view>
#include <vector>

namespace cratel::text {

// Lower-cased (full case folding), diacritics removed, wide and narrow forms mapped to
// their ordinary forms. Only characters whose decomposition type is wide or narrow are
// width-mapped: full compatibility normalisation would change other characters too.
std::string foldCaseDiacriticsWidth(std::string_view utf8);

std::string nfc(std::string_view utf8);
std::string nfd(std::string_view utf8);

// User-perceived characters (extended grapheme clusters).
size_t graphemeCount(std::string_view utf8);
// The first `maxGraphemes` clusters of the text (the text itself when it is shorter).
std::string truncateGraphemes(std::string_view utf8, size_t maxGraphemes);
// The clusters, as slices of the given text; the text must be valid UTF-8.
std::vector<std::string_view> graphemeClusters(std::string_view utf8);

// Character properties.
bool isHebrewLetter(char32_t cp);      // letters of the Hebrew script (U+05D0-U+05EA, presentation forms)
bool isHebrewScript(char32_t cp);      // any character of the Hebrew script, points included
bool isLetter(char32_t cp);            // general category L*
bool isDigit(char32_t cp);             // decimal digit (Nd)
bool isMark(char32_t cp);              // general category M*
bool isWhitespace(char32_t cp);
bool isStrongRightToLeft(char32_t cp);  // bidi class R or AL
bool isStrongLeftToRight(char32_t cp);  // bidi class L

}  // namespace cratel::text
