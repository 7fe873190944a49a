#include "main/index/IndexSnapshot.h"

#include "main/index/Fold.h"
#include "main/search/SearchKeys.h"

namespace cratel {

namespace {
std::vector<std::string> foldedPerTrack(const std::vector<TrackPtr>& tracks, const IndexSnapshot::TextMap& map) {
    std::vector<std::string> keys(tracks.size());
    if (map.empty()) return keys;
    for (size_t i = 0; i < tracks.size(); ++i) {
        auto it = map.find(tracks[i]->path());
        if (it != map.end()) keys[i] = fold(it->second);
    }
    return keys;
}
}  // namespace

IndexSnapshot::IndexSnapshot(std::vector<TrackPtr> tracks, int64_t version, const TextMap& libraryNames,
                             const TextMap& comments)
    : tracks_(std::move(tracks)), libKeys_(foldedPerTrack(tracks_, libraryNames)),
      commentKeys_(foldedPerTrack(tracks_, comments)), version_(version) {
    for (const auto& t : tracks_) {
        if (t->format() < formatCounts_.size()) ++formatCounts_[t->format()];
    }
    searchKeys_ = std::make_shared<const SearchKeys>(tracks_, libKeys_, commentKeys_);
}

const SnapshotPtr& IndexSnapshot::empty() {
    static const SnapshotPtr snapshot = std::make_shared<const IndexSnapshot>(std::vector<TrackPtr>{}, 0);
    return snapshot;
}

}  // namespace cratel
