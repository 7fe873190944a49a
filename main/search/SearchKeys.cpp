#include "main/search/SearchKeys.h"

#include <cstring>

#include "main/search/Matching.h"
#include "main/search/PathKey.h"
#include "main/search/Quality.h"

namespace cratel {

namespace {

constexpr size_t sampleBytes = 4u << 20;

std::unique_ptr<char[]> block(size_t size) {
    auto bytes = std::make_unique_for_overwrite<char[]>(size + SearchKeys::padding);
    std::memset(bytes.get() + size, SearchKeys::separator, SearchKeys::padding);
    return bytes;
}

// Appends `key` and its separator at `at`; returns the next free offset.
uint64_t put(char* out, uint64_t at, std::string_view key) {
    std::memcpy(out + at, key.data(), key.size());
    out[at + key.size()] = SearchKeys::separator;
    return at + key.size() + 1;
}

}  // namespace

SearchKeys::SearchKeys(const std::vector<TrackPtr>& tracks, const std::vector<std::string>& libKeys,
                       const std::vector<std::string>& commentKeys) {
    const size_t n = tracks.size();
    formats_.resize(n);
    sizes_.resize(n);
    ranks_.resize(n);
    pathHashes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Track& t = *tracks[i];
        formats_[i] = t.format();
        sizes_[i] = t.size();
        ranks_[i] = static_cast<uint16_t>(Quality::rank(t));
        pathHashes_[i] = PathKey::hash(t.path());
    }
    layOutKeys(tracks, libKeys);
    layOutComments(commentKeys);
    sample();
}

void SearchKeys::layOutKeys(const std::vector<TrackPtr>& tracks, const std::vector<std::string>& libKeys) {
    const size_t n = tracks.size();
    uint64_t total = 1;
    for (size_t i = 0; i < n; ++i) {
        const Track& t = *tracks[i];
        total += t.key().size() + t.tagKey().size() + libKeys[i].size() + t.dirKey().size() + 4;
    }
    bytes_ = block(total);
    bytes_[0] = separator;
    offsets_.resize(4 * n + 1);
    uint64_t at = 1;
    for (size_t i = 0; i < n; ++i) {
        const Track& t = *tracks[i];
        offsets_[4 * i + Name] = at;
        at = put(bytes_.get(), at, t.key());
        offsets_[4 * i + Tag] = at;
        at = put(bytes_.get(), at, t.tagKey());
        offsets_[4 * i + Library] = at;
        at = put(bytes_.get(), at, libKeys[i]);
        offsets_[4 * i + Folder] = at;
        at = put(bytes_.get(), at, t.dirKey());
    }
    offsets_[4 * n] = at;
}

void SearchKeys::layOutComments(const std::vector<std::string>& commentKeys) {
    uint64_t total = 1;
    for (size_t i = 0; i < commentKeys.size(); ++i) {
        if (commentKeys[i].empty()) continue;
        commented_.push_back(static_cast<uint32_t>(i));
        total += commentKeys[i].size() + 1;
    }
    comments_ = block(total);
    comments_[0] = separator;
    commentOffsets_.reserve(commented_.size() + 1);
    uint64_t at = 1;
    for (uint32_t i : commented_) {
        commentOffsets_.push_back(at);
        at = put(comments_.get(), at, commentKeys[i]);
    }
    commentOffsets_.push_back(at);
}

void SearchKeys::sample() {
    const size_t n = size();
    if (n == 0) return;
    const size_t stride = std::max<size_t>(1, byteCount() / sampleBytes);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_.get());
    for (size_t i = 0; i < n; i += stride) {
        for (uint64_t p = trackStart(i); p < offsets_[4 * i + 4]; ++p) {
            ++stats_.bytes[b[p]];
            ++stats_.pairs[(b[p] << 8) | b[p + 1]];
            if (!isWordChar(b[p - 1])) ++stats_.wordStarts[b[p]];
        }
    }
}

}  // namespace cratel
