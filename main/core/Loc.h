#pragma once
// Interface translation tables: English text to its translation, per language id.
#include <string>
#include <unordered_map>

namespace cratel::Loc {

using Table = std::unordered_map<std::string, std::string>;

// English to Hebrew, read once from the embedded data file.
const Table& he();
// Language id to table; only "he" has one.
const std::unordered_map<std::string, const Table*>& tables();

}  // namespace cratel::Loc
