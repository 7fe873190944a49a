#include "main/index/IndexSnapshot.h"

#include <algorithm>

#include "main/index/Fold.h"
#include "main/search/SearchKeys.h"
#include "platform/dispatch/ParallelFor.h"

namespace cratel {

namespace {
constexpr size_t kChunk = 16384;

// Looked up and folded in chunks across cores: a publish of a million tracks with DJ-library
// texts would otherwise spend a second here on one thread.
std::vector<std::string> foldedPerTrack(const std::vector<TrackPtr>& tracks, const IndexSnapshot::TextMap& map) {
    std::vector<std::string> keys(tracks.size());
    if (map.empty()) return keys;
    const size_t chunks = (tracks.size() + kChunk - 1) / kChunk;
    dispatch::parallelFor(chunks, [&](size_t c) {
        const size_t end = std::min(tracks.size(), (c + 1) * kChunk);
        for (size_t i = c * kChunk; i < end; ++i) {
            auto it = map.find(tracks[i]->path());
            if (it != map.end()) keys[i] = fold(it->second);
        }
    });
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
