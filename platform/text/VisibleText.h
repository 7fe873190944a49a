#pragma once
// Names and texts from outside (file names, tags, library titles) as one line that reads as
// it is stored. A control character or a character that reorders or breaks the text around
// it (a right-to-left override, an isolate, a line separator) would make a row read as
// something else: each shows as an escape instead, as a shell writes it ("\n", "\t",
// "\x1B", "\u202E"). Bytes that are not UTF-8 show as U+FFFD. For showing only: a path
// itself is never rewritten.
#include <string>
#include <string_view>

namespace cratel::text {

// True for the characters visibleText writes as escapes: C0 and C1 controls, DEL, the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) and the
// line and paragraph separators (U+2028, U+2029). The marks U+200E, U+200F and U+061C only
// lean neutral characters one way and stay.
bool isHiddenControl(char32_t cp);

// `bytes` as valid UTF-8 with every hidden control written as its escape.
std::string visibleText(std::string_view bytes);

}  // namespace cratel::text
