#pragma once
// The tracks the last scans found their driving words in, kept so that the next query,
// when each of its matches must lie among them, looks at those tracks only. Typing a
// letter onto a word or adding a word can only narrow the matches, and those are most
// keystrokes. A track can match a word only where one of its spellings occurs, so a set
// found through patterns P still holds every match of a query with a word whose spellings
// all contain one of P. The last few sets are kept, so a backspace finds the one its
// shorter query made.
#include <cstdint>
#include <vector>

#include "main/search/PatternScan.h"
#include "main/search/QueryWords.h"

namespace cratel {

class ScanNarrowing {
public:
    using Condition = std::vector<PatternScan::Pattern>;

    // The fewest kept tracks, in snapshot order, whose every condition is implied by a word
    // of `tokens`; else null.
    const std::vector<uint32_t>* tracksFor(const std::vector<Alternatives>& tokens) const;

    // Whether each of the kept `tracks` (from tracksFor) is already known to hold `word`, so
    // driving a scan of them by it would narrow nothing.
    bool holds(const std::vector<uint32_t>* tracks, const Alternatives& word) const;

    // Tracks holding one of `found`'s patterns, among `narrowed` (from tracksFor) or among all.
    void remember(Condition found, std::vector<uint32_t> tracks, const std::vector<uint32_t>* narrowed);
    void forget();

    // Every spelling of `word` holds a pattern of `condition`, where that pattern counts.
    static bool implies(const Alternatives& word, const Condition& condition);

private:
    static bool implies(const Condition& stronger, const Condition& weaker);

    struct Found {
        std::vector<Condition> conditions;  // all held by each track that can match
        std::vector<uint32_t> tracks;
    };
    // A set needing more conditions than a query has words is of no use.
    static constexpr size_t maxConditions = 8;
    static constexpr size_t kept = 4;

    std::vector<Found> found_;  // the latest first
};

}  // namespace cratel
