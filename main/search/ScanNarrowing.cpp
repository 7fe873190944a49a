/*
 * Decides by comparing patterns alone, without looking at a track, whether a kept set covers a new
 * query. tracksFor returns a pointer into found_, and holds and remember recognise the set by that
 * address, so the pointer is good only until remember or forget changes the list. remember carries
 * the conditions of the narrowed set over to the new one, so a set lists what each step of its
 * narrowing required.
 */
#include "main/search/ScanNarrowing.h"

#include <algorithm>

namespace cratel {

namespace {
// Wherever `s` counts, `w` counts too.
bool patternImplies(const PatternScan::Pattern& s, const PatternScan::Pattern& w) {
    // "djs" does not imply the word-start pattern "dj": three bytes count inside a word too, where
    // "dj" does not.
    if (w.wordStart) return s.wordStart && s.bytes.starts_with(w.bytes);
    return s.bytes.find(w.bytes) != std::string::npos;
}
}  // namespace

bool ScanNarrowing::implies(const Alternatives& word, const Condition& condition) {
    // all_of is true for an empty list, so without this a word with no spellings would imply every
    // condition.
    if (word.empty()) return false;
    return std::all_of(word.begin(), word.end(), [&](const std::string& spelling) {
        const PatternScan::Pattern s = PatternScan::spelling(spelling);
        return std::any_of(condition.begin(), condition.end(),
                           [&](const PatternScan::Pattern& p) { return !p.bytes.empty() && patternImplies(s, p); });
    });
}

bool ScanNarrowing::implies(const Condition& stronger, const Condition& weaker) {
    return !stronger.empty() && std::all_of(stronger.begin(), stronger.end(), [&](const PatternScan::Pattern& s) {
        return std::any_of(weaker.begin(), weaker.end(),
                           [&](const PatternScan::Pattern& w) { return !w.bytes.empty() && patternImplies(s, w); });
    });
}

const std::vector<uint32_t>* ScanNarrowing::tracksFor(const std::vector<Alternatives>& tokens) const {
    const std::vector<uint32_t>* fewest = nullptr;
    for (const Found& f : found_) {
        const bool covered = std::all_of(f.conditions.begin(), f.conditions.end(), [&](const Condition& c) {
            return std::any_of(tokens.begin(), tokens.end(), [&](const Alternatives& word) { return implies(word, c); });
        });
        // Strictly fewer, so among sets of equal size the latest stays.
        if (covered && (!fewest || f.tracks.size() < fewest->size())) fewest = &f.tracks;
    }
    return fewest;
}

bool ScanNarrowing::holds(const std::vector<uint32_t>* tracks, const Alternatives& word) const {
    Condition patterns;
    for (const std::string& spelling : word) patterns.push_back(PatternScan::spelling(spelling));
    for (const Found& f : found_) {
        if (&f.tracks != tracks) continue;
        // The opposite direction to tracksFor: the kept condition is the stronger side here.
        // Tracks found for "house" are known to hold "hou", but not the reverse.
        return std::any_of(f.conditions.begin(), f.conditions.end(),
                           [&](const Condition& c) { return implies(c, patterns); });
    }
    return false;
}

void ScanNarrowing::remember(Condition found, std::vector<uint32_t> tracks, const std::vector<uint32_t>* narrowed) {
    Found next{{}, std::move(tracks)};
    for (const Found& f : found_) {
        if (&f.tracks == narrowed) next.conditions = f.conditions;
    }
    // A condition the new one implies adds nothing: finding "hous" among the tracks for "hou"
    // leaves just "hous". Typing one long word therefore does not use up maxConditions.
    std::erase_if(next.conditions, [&](const Condition& c) { return implies(found, c); });
    next.conditions.push_back(std::move(found));
    if (next.conditions.size() > maxConditions) return;
    if (found_.size() == kept) found_.pop_back();
    found_.insert(found_.begin(), std::move(next));
}

void ScanNarrowing::forget() { found_.clear(); }

}  // namespace cratel
