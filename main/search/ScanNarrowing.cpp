#include "main/search/ScanNarrowing.h"

#include <algorithm>

namespace cratel {

namespace {
// Wherever `s` counts, `w` counts too.
bool patternImplies(const PatternScan::Pattern& s, const PatternScan::Pattern& w) {
    if (w.wordStart) return s.wordStart && s.bytes.starts_with(w.bytes);
    return s.bytes.find(w.bytes) != std::string::npos;
}
}  // namespace

bool ScanNarrowing::implies(const Alternatives& word, const Condition& condition) {
    if (word.empty()) return false;
    return std::all_of(word.begin(), word.end(), [&](const std::string& spelling) {
        // Spellings shorter than three bytes count only at a word start.
        const PatternScan::Pattern s{spelling, spelling.size() < 3};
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
    if (!held_) return nullptr;
    const bool covered = std::all_of(conditions_.begin(), conditions_.end(), [&](const Condition& c) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const Alternatives& word) { return implies(word, c); });
    });
    return covered ? &tracks_ : nullptr;
}

void ScanNarrowing::remember(Condition found, std::vector<uint32_t> tracks, bool narrowed) {
    if (!narrowed) conditions_.clear();
    std::erase_if(conditions_, [&](const Condition& c) { return implies(found, c); });
    conditions_.push_back(std::move(found));
    if (conditions_.size() > maxConditions) return forget();
    tracks_ = std::move(tracks);
    held_ = true;
}

void ScanNarrowing::forget() {
    conditions_.clear();
    tracks_ = {};
    held_ = false;
}

}  // namespace cratel
