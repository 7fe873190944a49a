#include "main/index/TrackTable.h"

namespace cratel {

void TrackTable::clear() {
    map_.clear();
    cursor_ = 0;
}

const TrackPtr* TrackTable::find(std::string_view path) const {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : &it->second;
}

void TrackTable::put(TrackPtr track) {
    auto it = map_.find(track->path());
    if (it == map_.end()) {
        const std::string_view key = track->path();
        map_.emplace(key, std::move(track));
        return;
    }
    // The old key points into the old track: swap both before the old track can go.
    auto node = map_.extract(it);
    node.key() = track->path();
    node.mapped() = std::move(track);
    map_.insert(std::move(node));
}

bool TrackTable::erase(std::string_view path) { return map_.erase(path) > 0; }

std::vector<TrackPtr> TrackTable::all() const {
    std::vector<TrackPtr> out;
    out.reserve(map_.size());
    for (const auto& [path, track] : map_) out.push_back(track);
    return out;
}

std::vector<TrackPtr> TrackTable::untagged(size_t max) {
    std::vector<TrackPtr> out;
    const size_t buckets = map_.bucket_count();
    if (map_.empty() || max == 0) return out;
    if (buckets != cursorBuckets_) {
        cursorBuckets_ = buckets;
        cursor_ = 0;
    }
    for (size_t step = 0; step < buckets; ++step) {
        const size_t b = (cursor_ + step) % buckets;
        for (auto it = map_.begin(b); it != map_.end(b); ++it) {
            if (it->second->tagged()) continue;
            out.push_back(it->second);
            if (out.size() == max) {
                cursor_ = b;  // this bucket may hold more
                return out;
            }
        }
    }
    return out;
}

}  // namespace cratel
