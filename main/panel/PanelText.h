#pragma once
// The texts the search panel derives from the query and the index: the words that result
// titles highlight, and the footer's line of hints and counts. No Qt, so the cases are tables.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cratel::PanelText {

// The query's words before the first "#", cut at every character that is neither a letter, a
// mark nor a number; empty pieces dropped. Not folded: the rows match them loosely themselves.
std::vector<std::string> displayTokens(std::string_view query);

// Empty once spaces and tabs are trimmed from both ends.
bool isBlank(std::string_view text);

// What the footer is built from. `trackCount` is already formatted with the locale's grouping.
struct FooterFacts {
    size_t resultCount = 0;
    std::string query;
    std::string trackCount;
    bool scanning = false;
    std::string hotKey;   // the shortcut's display text; empty when it does not work here
    std::string version;  // the program's version
};

inline constexpr std::string_view footerSeparator = "   \u00b7   ";

std::string footer(const FooterFacts& facts);

}  // namespace cratel::PanelText
