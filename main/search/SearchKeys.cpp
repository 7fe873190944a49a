/*
 * Packs the folded keys of all tracks into one block, the comments into a second, and then samples
 * byte statistics from the first. The keys are laid out in two parallel passes over the same
 * slices: one measures, the other copies, and the running sum between them gives each slice its
 * own range to write, so no lock is needed. Sampling comes last because it reads the finished
 * block and its offsets. Separators stand between keys and pad both ends, so a read just outside a
 * key meets a separator.
 */
#include "main/search/SearchKeys.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "main/search/Matching.h"
#include "main/index/PathKey.h"
#include "main/search/Quality.h"
#include "platform/dispatch/ParallelFor.h"

namespace cratel {

namespace {

constexpr size_t sampleBytes = 4u << 20;
constexpr size_t tracksPerThread = 50'000;

// Runs body(begin, end, part) over `parts` consecutive slices of [0, n).
template <typename Body>
void inParts(size_t n, size_t parts, const Body& body) {
    // Neighbouring slices share a bound, so none overlap and no item is missed: 10 items in 3
    // parts give [0, 3), [3, 6) and [6, 10).
    dispatch::parallelFor(parts, [&](size_t p) { body(n * p / parts, n * (p + 1) / parts, p); });
}

size_t partsFor(size_t n) {
    // hardware_concurrency may return 0, and max keeps the upper bound of the clamp at 1 or more.
    // With 16 hardware threads, 220,000 tracks give 4 parts and 10 tracks give 1.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency() / 2);
    return std::clamp<size_t>(n / tracksPerThread, 1, cores);
}

// `size` bytes, the first `padding` of them separators, and `padding` more separators.
std::unique_ptr<char[]> block(size_t size) {
    // The bytes between the two paddings stay uninitialised until put fills them, so the sizes
    // counted beforehand must match exactly what is written.
    auto bytes = std::make_unique_for_overwrite<char[]>(size + SearchKeys::padding);
    std::memset(bytes.get(), SearchKeys::separator, SearchKeys::padding);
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
    layOutKeys(tracks, libKeys);
    layOutComments(commentKeys);
    sample();
}

// Per slice: the per-track values and the byte count; then each slice copies its keys to
// where the counts before it end.
void SearchKeys::layOutKeys(const std::vector<TrackPtr>& tracks, const std::vector<std::string>& libKeys) {
    const size_t n = tracks.size();
    const size_t parts = partsFor(n);
    formats_.resize(n);
    sizes_.resize(n);
    ranks_.resize(n);
    pathHashes_.resize(n);
    // Four offsets per track and one for the end of the block, so the last track's end can be read
    // like the others.
    offsets_.resize(4 * n + 1);
    std::vector<uint64_t> partBytes(parts + 1, 0);
    inParts(n, parts, [&](size_t begin, size_t end, size_t part) {
        uint64_t bytes = 0;
        for (size_t i = begin; i < end; ++i) {
            const Track& t = *tracks[i];
            formats_[i] = t.format();
            sizes_[i] = t.size();
            ranks_[i] = static_cast<uint16_t>(Quality::rank(t));
            pathHashes_[i] = PathKey::hash(t.path());
            // The 4 counts the separator that put adds after each of the four keys.
            bytes += t.key().size() + t.tagKey().size() + libKeys[i].size() + t.dirKey().size() + 4;
        }
        partBytes[part + 1] = bytes;
    });
    partBytes[0] = padding;
    // Turns counts into starting offsets: slices of 100 and 80 bytes start at padding and padding
    // + 100, and the block ends at padding + 180.
    for (size_t p = 1; p <= parts; ++p) partBytes[p] += partBytes[p - 1];
    bytes_ = block(partBytes[parts]);
    // Must use the same n and parts as the first pass, or the slices would not match their
    // starting offsets.
    inParts(n, parts, [&](size_t begin, size_t end, size_t part) {
        char* out = bytes_.get();
        uint64_t at = partBytes[part];
        for (size_t i = begin; i < end; ++i) {
            const Track& t = *tracks[i];
            offsets_[4 * i + Name] = at;
            at = put(out, at, t.key());
            offsets_[4 * i + Tag] = at;
            at = put(out, at, t.tagKey());
            offsets_[4 * i + Library] = at;
            at = put(out, at, libKeys[i]);
            offsets_[4 * i + Folder] = at;
            at = put(out, at, t.dirKey());
        }
    });
    offsets_[4 * n] = partBytes[parts];
}

void SearchKeys::layOutComments(const std::vector<std::string>& commentKeys) {
    uint64_t total = padding;
    for (size_t i = 0; i < commentKeys.size(); ++i) {
        // Tracks without a comment take no space. Keys "", "ab", "", "c" give commented_ 1, 3 and
        // offsets padding, padding + 3, padding + 5.
        if (commentKeys[i].empty()) continue;
        commented_.push_back(static_cast<uint32_t>(i));
        total += commentKeys[i].size() + 1;
    }
    comments_ = block(total);
    commentOffsets_.reserve(commented_.size() + 1);
    uint64_t at = padding;
    for (uint32_t i : commented_) {
        commentOffsets_.push_back(at);
        at = put(comments_.get(), at, commentKeys[i]);
    }
    // The end of the last comment, so there is one offset more than there are comments.
    commentOffsets_.push_back(at);
}

void SearchKeys::sample() {
    const size_t n = size();
    if (n == 0) return;
    // Takes whole tracks at even steps: a byteCount() of 40 MiB gives a stride of 10, and up to 4
    // MiB every track is read.
    const size_t stride = std::max<size_t>(1, byteCount() / sampleBytes);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_.get());
    for (size_t i = 0; i < n; i += stride) {
        ++stats_.tracks;
        for (uint64_t p = trackStart(i); p < offsets_[4 * i + 4]; ++p) {
            ++stats_.bytes[b[p]];
            // The first byte is the high half of the index. At the block's last byte p + 1 falls
            // in the end padding, as p - 1 falls in the front padding at its first key byte.
            ++stats_.pairs[(b[p] << 8) | b[p + 1]];
            if (!isWordChar(b[p - 1])) ++stats_.wordStarts[b[p]];
        }
    }
}

}  // namespace cratel
