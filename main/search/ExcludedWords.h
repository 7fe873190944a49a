#pragma once
// The user's excluded words: a track whose file name, folders, tags or DJ-library title
// hold every word of one excluded phrase is hidden. Words of a spelling group hide every
// spelling of the group, except where the text only says that a full song contains such a
// part ("with acapella", "acapella intro"); a phrase is lifted for one search when the query
// names one of its words or the beginning of one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/search/QueryWords.h"

namespace cratel {

class Track;

namespace ExcludedWords {

// One excluded entry: its tokens, each with its spelling alternatives.
using Phrase = std::vector<Alternatives>;

// The entries as phrases, in order, leaving out those without words and those the query lifts.
std::vector<Phrase> blockedPhrases(const std::vector<std::string>& entries, const std::vector<Alternatives>& query);

// True when some phrase has every token found in one of the four keys.
bool isBlocked(std::string_view key, std::string_view dirKey, std::string_view tagKey, std::string_view libKey,
               const std::vector<Phrase>& phrases);
bool isBlocked(const Track& track, std::string_view libKey, const std::vector<Phrase>& phrases);

// The occurrence test for spelling-group words: some occurrence is not a full-song mention.
bool containsHiding(std::string_view key, std::string_view word);
// The plain substring test, inside words included.
bool containsBytes(std::string_view key, std::string_view word);
// Whether the occurrence at [start, start + length) only says that a full song holds the part.
bool isFullSongMention(std::string_view key, size_t start, size_t length);

// Words that make a group word before or after them a full-song mention.
const std::vector<std::string>& fullSongBefore();
const std::vector<std::string>& fullSongAfter();

}  // namespace ExcludedWords
}  // namespace cratel
