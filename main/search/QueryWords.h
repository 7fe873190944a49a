#pragma once
// What the user typed, turned into search tokens: the split at the first "#" into query
// words and comment words, and the folding of each part into tokens.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cratel {

// The spellings one query word may be matched as, in a fixed order.
using Alternatives = std::vector<std::string>;

namespace QueryWords {

// (words, comments): the text before the first "#", and the text after it with every
// further "#" replaced by a space. Without "#", the whole query and "".
std::pair<std::string, std::string> splitHashtags(std::string_view query);

// Folds the text and keeps every maximal run of word bytes, in order.
std::vector<std::string> tokenize(std::string_view text);

// Folds the text and splits it at spaces and tabs: the fall-back for queries of symbols.
std::vector<std::string> symbolTokens(std::string_view text);

}  // namespace QueryWords
}  // namespace cratel
