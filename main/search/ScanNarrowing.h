#pragma once
// The tracks the last scans found their driving words in, kept so that the next query,
// when each of its matches must lie among them, looks at those tracks only. Typing a
// letter onto a word or adding a word can only narrow the matches, and those are most
// keystrokes. A track can match a word only where one of its spellings occurs, so a set
// found through patterns P still holds every match of a query with a word whose spellings
// all contain one of P.
#include <cstdint>
#include <vector>

#include "main/search/PatternScan.h"
#include "main/search/QueryWords.h"

namespace cratel {

class ScanNarrowing {
public:
    using Condition = std::vector<PatternScan::Pattern>;

    // The kept tracks, in snapshot order, when every condition they were found by is implied
    // by a word of `tokens`; else null.
    const std::vector<uint32_t>* tracksFor(const std::vector<Alternatives>& tokens) const;

    // Tracks holding one of `found`'s patterns, among those kept (`narrowed`) or among all.
    void remember(Condition found, std::vector<uint32_t> tracks, bool narrowed);
    void forget();

    bool holdsTracks() const { return held_; }
    const std::vector<uint32_t>& tracks() const { return tracks_; }

    // Every spelling of `word` holds a pattern of `condition`, where that pattern counts.
    static bool implies(const Alternatives& word, const Condition& condition);

private:
    static bool implies(const Condition& stronger, const Condition& weaker);

    // Kept while a word can imply them all; past that, nothing is kept.
    static constexpr size_t maxConditions = 8;

    std::vector<Condition> conditions_;
    std::vector<uint32_t> tracks_;
    bool held_ = false;
};

}  // namespace cratel
