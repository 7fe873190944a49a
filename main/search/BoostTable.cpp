/*
 * Resolves path-keyed boosts to track indexes of one snapshot, so that later queries need no path.
 * The constructor does the path matching once; at() then tests a track's bit and goes on to the
 * binary search in lookUp() only when it is set.
 */
#include "main/search/BoostTable.h"

#include <algorithm>

#include "main/index/IndexSnapshot.h"
#include "main/search/PathLookup.h"
#include "main/index/SearchKeys.h"

namespace cratel {

BoostTable::BoostTable(const IndexSnapshot& snapshot, const std::unordered_map<std::string, double>& boosts) {
    if (boosts.empty()) return;
    std::vector<std::string> paths;
    std::vector<double> values;
    for (const auto& [path, value] : boosts) {
        paths.push_back(path);
        values.push_back(value);
    }
    const PathLookup lookup(paths);
    const SearchKeys& keys = snapshot.searchKeys();
    const auto& tracks = snapshot.tracks();
    // Walking i upwards leaves entries_ sorted, which lookUp() depends on.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto hit = lookup.find(keys.pathHash(i), tracks[i]->path())) entries_.emplace_back(i, values[*hit]);
    }
    if (entries_.empty()) return;
    // Rounded up to whole words: 65 tracks need (65 + 63) / 64 = 2.
    marks_.assign((keys.size() + 63) / 64, 0);
    for (const auto& [idx, value] : entries_) marks_[idx >> 6] |= uint64_t{1} << (idx & 63);
}

double BoostTable::lookUp(size_t idx) const {
    // The comparison looks at the index alone, so the value in the probe pair plays no part.
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(idx, -1e308),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return it != entries_.end() && it->first == idx ? it->second : 0;
}

}  // namespace cratel
