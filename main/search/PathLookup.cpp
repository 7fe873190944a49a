/*
 * Matches tracks against a short list of paths in stages of rising cost: a bit filter, a hash map,
 * then a full comparison, needed because different paths can share a hash. The caller's hash must
 * come from PathKey::hash() of the canonical path.
 */
#include "main/search/PathLookup.h"

#include "main/index/PathKey.h"

namespace cratel {

PathLookup::PathLookup(const std::vector<std::string>& paths) : filter_(1024) {
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string key = PathKey::canonical(paths[i]);
        const uint64_t h = PathKey::hash(key);
        // For low bits 0x1234 (4660) this sets bit 52 of word 72.
        filter_[(h & 0xFFFF) >> 6] |= uint64_t{1} << (h & 63);
        byHash_[h].emplace_back(std::move(key), i);
    }
}

std::optional<size_t> PathLookup::find(uint64_t trackHash, std::string_view trackPath) const {
    if (!(filter_[(trackHash & 0xFFFF) >> 6] & (uint64_t{1} << (trackHash & 63)))) return std::nullopt;
    const auto it = byHash_.find(trackHash);
    if (it == byHash_.end()) return std::nullopt;
    const std::string key = PathKey::canonical(trackPath);
    // Of equal paths in the list, the first one's position is returned.
    for (const auto& [candidate, index] : it->second) {
        if (candidate == key) return index;
    }
    return std::nullopt;
}

}  // namespace cratel
