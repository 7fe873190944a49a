#pragma once
// The indexer's table of tracks keyed by path. Keys are views of each track's own path,
// so a path is stored once; replacing a track re-points its key at the new object.
// Used on the indexer's queue only.
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main/index/Track.h"

namespace cratel {

class TrackTable {
public:
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    void reserve(size_t count) { map_.reserve(count); }
    void clear();

    // Null when the path is not in the table.
    const TrackPtr* find(std::string_view path) const;
    // Stores the track under its path, replacing any track there.
    void put(TrackPtr track);
    bool erase(std::string_view path);
    // Removes every track for which `pred(const Track&)` holds; returns how many went.
    template <typename Pred>
    size_t eraseIf(Pred pred) {
        return std::erase_if(map_, [&](const auto& entry) { return pred(*entry.second); });
    }

    template <typename F>
    void forEach(F f) const {
        for (const auto& [path, track] : map_) f(track);
    }
    // The tracks of buckets [first, last): disjoint ranges may be read by several threads
    // at once while nobody changes the table.
    size_t bucketCount() const { return map_.bucket_count(); }
    template <typename F>
    void forEachInBuckets(size_t first, size_t last, F f) const {
        for (size_t b = first; b < last; ++b) {
            for (auto it = map_.begin(b); it != map_.end(b); ++it) f(it->second);
        }
    }
    // Every track, in the table's own order.
    std::vector<TrackPtr> all() const;

    // Up to `max` tracks whose tags are not read yet. Each call goes on where the last one
    // stopped, so reading a large table batch by batch costs one pass, not one per batch.
    std::vector<TrackPtr> untagged(size_t max);

private:
    std::unordered_map<std::string_view, TrackPtr> map_;
    size_t cursor_ = 0;
    size_t cursorBuckets_ = 0;
};

}  // namespace cratel
