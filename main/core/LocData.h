#pragma once
// The Hebrew translation file (main/core/Loc.he.json), embedded at build time.
#include <string_view>

namespace cratel::LocData {
std::string_view hebrewJson();
}
