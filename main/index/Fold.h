#pragma once
// The one text normaliser behind every search key, on the index and on the query side:
// lower case, accents and width variants removed, apostrophe-like characters dropped.
// The exact bytes are the contract between the index and the search.
#include <string>
#include <string_view>

namespace cratel {

// Text that is not valid UTF-8 is folded from a lossily decoded copy.
std::string fold(std::string_view text);

}  // namespace cratel
