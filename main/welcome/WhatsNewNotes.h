#pragma once
// The what's-new lines shipped beside the program: whatsnew.en.txt and whatsnew.he.txt, UTF-8,
// one item per line.
#include <string>
#include <string_view>
#include <vector>

namespace cratel::WhatsNewNotes {

// The file of the language: "he" for a right-to-left interface, else "en".
std::string fileName(bool rightToLeft);
// The lines of `text`: split at every line or paragraph separator (LF, VT, FF, CR, NEL,
// U+2028, U+2029), spaces and tabs trimmed, blank ones left out. Nothing for text that is
// not UTF-8.
std::vector<std::string> lines(std::string_view text);
// lines() of the file; nothing when it is missing or unreadable.
std::vector<std::string> read(const std::string& path);

}  // namespace cratel::WhatsNewNotes
