#pragma once
// Spelling variants of common DJ words: a query word that is one of them is searched as
// any of them. Two fixed groups (the "acapella" and "instrumental" families, English and
// Hebrew), folded once on first use and read-only afterwards, so any thread may read them.
#include <string>
#include <string_view>
#include <vector>

namespace cratel::Spellings {

using Group = std::vector<std::string>;

// The acapella group first, then the instrumental group; members in their fixed order.
const std::vector<Group>& groups();

// The whole group of the first member equal to `token`, else just the token itself.
std::vector<std::string> alternatives(std::string_view token);

// True when some member of some group equals `token` exactly.
bool isGrouped(std::string_view token);

// The group that has `token` as a member, or nullptr.
const Group* groupOf(std::string_view token);

}  // namespace cratel::Spellings
