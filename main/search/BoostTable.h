#pragma once
// The promotion times of learned and starred tracks, by index into one snapshot's tracks,
// so a scan looks a row up by number instead of by path.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cratel {

class IndexSnapshot;

class BoostTable {
public:
    BoostTable() = default;
    // For every track whose path is canonically equal to a key of `boosts`: that value.
    BoostTable(const IndexSnapshot& snapshot, const std::unordered_map<std::string, double>& boosts);

    size_t size() const { return entries_.size(); }
    // The entry of track `idx`, or 0.
    double at(size_t idx) const {
        if (entries_.empty() || !(marks_[idx >> 6] & (uint64_t{1} << (idx & 63)))) return 0;
        return lookUp(idx);
    }

private:
    double lookUp(size_t idx) const;

    std::vector<std::pair<size_t, double>> entries_;  // ascending index
    std::vector<uint64_t> marks_;                     // one bit per track
};

}  // namespace cratel
