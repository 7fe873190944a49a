#pragma once
// Where the query words stand in a result's title. A word matches regardless of case,
// accents and width; of its occurrences the first that starts a word wins ("house" marks
// "House" in "Lighthouse House"), else its first occurrence ("Lighthouse"). Qt-free; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace cratel::TitleHighlight {

// A span of the title in UTF-16 code units, the unit Qt's strings count in.
struct Range {
    int start = 0;
    int length = 0;
    bool operator==(const Range&) const = default;
};

// One range per token that occurs, in token order (ranges may overlap); `tokens` are UTF-8.
// A range covers whole characters: marks that follow a matched letter are included.
std::vector<Range> find(std::u16string_view title, const std::vector<std::string>& tokens);

// The marks of a title of `length` units shortened to its first `head` and last `tail` units
// with one ellipsis unit between them: marks keep to the parts still shown.
std::vector<Range> afterEliding(const std::vector<Range>& marks, int length, int head, int tail);

// UTF-8 to UTF-16; ill-formed input reads as U+FFFD.
std::u16string utf16(std::string_view utf8);

}  // namespace cratel::TitleHighlight
