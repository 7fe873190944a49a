#pragma once
// Finds snapshot tracks by a few paths (learned, starred or pinned ones) without folding
// or normalising every track path: the snapshot's per-track hashes of canonical paths are
// compared first, and only a hash hit is checked in full.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cratel {

class PathLookup {
public:
    explicit PathLookup(const std::vector<std::string>& paths);

    bool empty() const { return byHash_.empty(); }
    // The position in `paths` of a path canonically equal to `trackPath`, whose hash is given.
    std::optional<size_t> find(uint64_t trackHash, std::string_view trackPath) const;

private:
    std::vector<uint64_t> filter_;  // one bit per low 16 bits of a hash
    std::unordered_map<uint64_t, std::vector<std::pair<std::string, size_t>>> byHash_;
};

}  // namespace cratel
