#include "main/index/IndexSnapshot.h"

#include <algorithm>

#include "main/index/Fold.h"
#include "main/index/SearchKeys.h"
#include "platform/dispatch/ParallelFor.h"

namespace cratel {

namespace {
constexpr size_t kChunk = 16384;

// Looked up and folded in chunks across cores: a publish of a million tracks with DJ-library
// texts would otherwise spend a second here on one thread. Only non-empty keys are kept.
SearchKeys::SparseKeys foldedPerTrack(const std::vector<TrackPtr>& tracks, const IndexSnapshot::TextMap& map) {
    if (map.empty()) return {};
    const size_t chunks = (tracks.size() + kChunk - 1) / kChunk;
    std::vector<SearchKeys::SparseKeys> perChunk(chunks);
    dispatch::parallelFor(chunks, [&](size_t c) {
        const size_t end = std::min(tracks.size(), (c + 1) * kChunk);
        for (size_t i = c * kChunk; i < end; ++i) {
            auto it = map.find(std::string(tracks[i]->path()));
            if (it == map.end()) continue;
            std::string key = fold(it->second);
            if (!key.empty()) perChunk[c].emplace_back(static_cast<uint32_t>(i), std::move(key));
        }
    });
    SearchKeys::SparseKeys keys;
    for (auto& chunk : perChunk) std::move(chunk.begin(), chunk.end(), std::back_inserter(keys));
    return keys;
}
}  // namespace

size_t IndexSnapshot::Keys::size() const { return keys_.size(); }

std::string_view IndexSnapshot::Keys::operator[](size_t i) const {
    return comments_ ? keys_.commentOf(i) : keys_.key(i, SearchKeys::Library);
}

IndexSnapshot::IndexSnapshot(std::vector<TrackPtr> tracks, int64_t version, const TextMap& libraryNames,
                             const TextMap& comments)
    : tracks_(std::move(tracks)), version_(version) {
    searchKeys_ = std::make_shared<const SearchKeys>(tracks_, foldedPerTrack(tracks_, libraryNames),
                                                     foldedPerTrack(tracks_, comments));
    // From the search block's flat copy: a million tracks are not visited again.
    for (size_t i = 0; i < searchKeys_->size(); ++i) {
        const uint8_t format = searchKeys_->format(i);
        if (format < formatCounts_.size()) ++formatCounts_[format];
    }
}

const SnapshotPtr& IndexSnapshot::empty() {
    static const SnapshotPtr snapshot = std::make_shared<const IndexSnapshot>(std::vector<TrackPtr>{}, 0);
    return snapshot;
}

}  // namespace cratel
