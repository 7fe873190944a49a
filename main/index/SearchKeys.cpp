/*
 * Lays out the folded keys of all tracks in one block, in two parallel passes: the first measures
 * each slice and fills the flat arrays, the second copies the keys to offsets summed from those
 * measurements. Both passes must therefore see the same key sizes. Comments go to their own block
 * on the calling thread. The byte statistics come last, since they read the finished key block
 * through the track starts.
 */
#include "main/index/SearchKeys.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "main/index/Fold.h"
#include "main/index/LetterPairs.h"
#include "main/index/PathKey.h"
#include "main/index/Quality.h"
#include "platform/dispatch/ParallelFor.h"

namespace cratel {

namespace {

constexpr size_t sampleBytes = 4u << 20;
constexpr size_t tracksPerPart = 32'768;

// Runs body(begin, end, part) over `parts` consecutive slices of [0, n).
template <typename Body>
void inParts(size_t n, size_t parts, const Body& body) {
    // Each slice ends where the next begins, so every index is covered once: 10 items in 3 parts
    // give [0, 3), [3, 6) and [6, 10).
    dispatch::parallelFor(parts, [&](size_t p) { body(n * p / parts, n * (p + 1) / parts, p); });
}

// A few parts per core, taken in turn, so a core that is held up elsewhere delays little.
size_t partsFor(size_t n) {
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one core.
    // Below 65,536 tracks there is a single part; 100,000 tracks make three, given at least two
    // cores.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(n / tracksPerPart, 1, 2 * cores);
}

LargeBuffer mapped(size_t size) {
    LargeBuffer buffer(std::max<size_t>(size, 1));
    // Callers write straight through data(), so a failed mapping has to stop them here.
    if (!buffer.ok()) throw std::bad_alloc();
    return buffer;
}

// `size` bytes, the first `padding` of them separators, and `padding` more separators.
std::unique_ptr<char[]> block(size_t size) {
    auto bytes = std::make_unique_for_overwrite<char[]>(size + SearchKeys::padding);
    std::memset(bytes.get(), SearchKeys::separator, SearchKeys::padding);
    std::memset(bytes.get() + size, SearchKeys::separator, SearchKeys::padding);
    return bytes;
}

// Room for `count` values of T at `at`, which then points past them.
template <typename T>
T* carve(char*& at, size_t count) {
    T* out = reinterpret_cast<T*>(at);
    at += count * sizeof(T);
    return out;
}

// Writes `key` and its separator at `out`; returns the end.
char* put(char* out, std::string_view key) {
    if (!key.empty()) std::memcpy(out, key.data(), key.size());  // an absent key has no bytes at all
    out[key.size()] = SearchKeys::separator;
    return out + key.size() + 1;
}

}  // namespace

SearchKeys::SearchKeys(const std::vector<TrackPtr>& tracks, const SparseKeys& libKeys, const SparseKeys& commentKeys) {
    layOutKeys(tracks, libKeys);
    layOutComments(commentKeys);
    sample();
}

// Widest values first, so each array starts aligned.
void SearchKeys::allocatePerTrack(size_t count) {
    count_ = count;
    // This comes to 53 bytes a track plus 8 for the extra start. The terms must match the carve
    // calls below: an array added there but not here would run past the mapping.
    perTrack_ = mapped((count + 1) * sizeof(uint64_t) + count * (sizeof(NameFacts) + sizeof(int64_t) + sizeof(uint64_t) +
                                                                 sizeof(fields_[0]) + sizeof(uint8_t)));
    char* at = perTrack_.data();
    facts_ = carve<NameFacts>(at, count);
    starts_ = carve<uint64_t>(at, count + 1);
    sizes_ = carve<int64_t>(at, count);
    pathHashes_ = carve<uint64_t>(at, count);
    fields_ = carve<std::array<uint32_t, 3>>(at, count);
    formats_ = carve<uint8_t>(at, count);
}

// Per slice: the per-track values and the byte count; then each slice copies its keys to
// where the counts before it end.
void SearchKeys::layOutKeys(const std::vector<TrackPtr>& tracks, const SparseKeys& libKeys) {
    const size_t n = tracks.size();
    const size_t parts = partsFor(n);
    allocatePerTrack(n);
    // The library key of track i, walking `libKeys` along with i.
    const auto libraryKeys = [&](size_t begin) {
        // A slice enters the sparse list by binary search and then steps forward along with i,
        // which works only while the entries ascend by track index.
        return std::lower_bound(libKeys.begin(), libKeys.end(), begin,
                                [](const auto& entry, size_t i) { return entry.first < i; });
    };
    std::vector<uint64_t> partBytes(parts + 1, 0);
    inParts(n, parts, [&](size_t begin, size_t end, size_t part) {
        uint64_t bytes = 0;
        auto lib = libraryKeys(begin);
        for (size_t i = begin; i < end; ++i) {
            const Track& t = *tracks[i];
            formats_[i] = t.format();
            sizes_[i] = t.size();
            facts_[i].rank = static_cast<uint16_t>(Quality::rank(t));
            pathHashes_[i] = PathKey::hash(t.path());
            const auto [nameKey, folderKey] = t.keySizes();
            const size_t name = nameKey + 1, tag = t.tagKey().size() + 1;
            size_t library = 1;
            if (lib != libKeys.end() && lib->first == i) library += (lib++)->second.size();
            // Each length includes its separator, so an absent key still takes one byte. A 3-byte
            // name, no tag key and a 2-byte library key give 4, 5 and 8: the offsets where the
            // tag, library and folder keys start.
            fields_[i] = {static_cast<uint32_t>(name), static_cast<uint32_t>(name + tag),
                          static_cast<uint32_t>(name + tag + library)};
            bytes += name + tag + library + folderKey + 1;
        }
        // Stored one slot on, so that the running sum below turns counts into starts. Each part
        // writes a slot of its own and needs no lock.
        partBytes[part + 1] = bytes;
    });
    partBytes[0] = padding;
    // Two parts of 100 and 50 bytes turn 64, 100, 50 into 64, 164, 214: the start of each part,
    // then the end of the keys.
    for (size_t p = 1; p <= parts; ++p) partBytes[p] += partBytes[p - 1];
    bytes_ = mapped(partBytes[parts] + padding);
    std::memset(bytes_.data(), separator, padding);
    std::memset(bytes_.data() + partBytes[parts], separator, padding);
    // The parts write disjoint ranges of the block and of the per-track arrays, so they run
    // without locking.
    inParts(n, parts, [&](size_t begin, size_t end, size_t part) {
        char* out = bytes_.data();
        uint64_t at = partBytes[part];
        auto lib = libraryKeys(begin);
        for (size_t i = begin; i < end; ++i) {
            const Track& t = *tracks[i];
            starts_[i] = at;
            char* const keys = out + at;
            const auto& [tag, library, folder] = fields_[i];
            // The track writes its name and folder keys in place. What it returns is taken as the
            // end of the folder key: the separator goes there, and the next track starts one byte
            // later.
            char* after = t.copyKeys(keys, keys + folder);
            *after++ = separator;
            keys[tag - 1] = separator;
            const std::string_view name(keys, tag - 1);
            facts_[i].pairs = LetterPairs::ofKey(name);
            facts_[i].words = LetterPairs::wordsOf(name);
            facts_[i].head = headOf(name);
            // Capped to fit its 8 bits. A stored 255 means 255 or more, and name() then works the
            // length out from the offsets.
            facts_[i].length = static_cast<uint32_t>(std::min<size_t>(name.size(), maxLength));
            put(keys + tag, t.tagKey());
            put(keys + library, lib != libKeys.end() && lib->first == i ? (lib++)->second : std::string_view());
            at = static_cast<uint64_t>(after - out);
        }
    });
    // The extra entry closes the last track, so trackStart(i + 1) holds for every track. As
    // offsets begin after the padding, byteCount() includes the leading padding.
    starts_[n] = partBytes[parts];
}

// The first byte goes lowest: "abc" gives 0x636261 and "a" gives 0x61.
uint32_t SearchKeys::headOf(std::string_view bytes) {
    uint32_t head = 0;
    for (size_t k = 0; k < 3 && k < bytes.size(); ++k) head |= uint32_t{static_cast<uint8_t>(bytes[k])} << 8 * k;
    return head;
}

// Measures first, then writes. Both loops skip empty keys, so commented_ and commentOffsets_ stay
// in step. Keys of 3 and 5 bytes get the offsets 64 and 68, with 74 as the end; comment() takes
// one off each span for the separator.
void SearchKeys::layOutComments(const SparseKeys& commentKeys) {
    uint64_t total = padding;
    for (const auto& [i, key] : commentKeys) {
        if (key.empty()) continue;
        commented_.push_back(i);
        total += key.size() + 1;
    }
    comments_ = block(total);
    commentOffsets_.reserve(commented_.size() + 1);
    char* out = comments_.get();
    uint64_t at = padding;
    for (const auto& [i, key] : commentKeys) {
        if (key.empty()) continue;
        commentOffsets_.push_back(at);
        at = static_cast<uint64_t>(put(out + at, key) - out);
    }
    commentOffsets_.push_back(at);
}

std::string_view SearchKeys::commentOf(size_t i) const {
    const auto it = std::lower_bound(commented_.begin(), commented_.end(), i);
    // The search stops at the first index not below i, which for a track without a comment is a
    // later track or the end.
    if (it == commented_.end() || *it != i) return {};
    return comment(static_cast<size_t>(it - commented_.begin()));
}

// Each part counts its share of the sample on its own; the sums are the same in any order.
void SearchKeys::sample() {
    const size_t n = size();
    if (n == 0) return;
    // Whole tracks are sampled at even steps, to read about sampleBytes in all: 40 MiB of keys
    // give a stride of 10, so a million tracks yield 100,000 samples.
    const size_t stride = std::max<size_t>(1, byteCount() / sampleBytes);
    const size_t sampled = (n + stride - 1) / stride;
    const size_t parts = std::clamp<size_t>(sampled / 2048, 1, 2 * std::max(1u, std::thread::hardware_concurrency()));
    std::vector<Stats> perPart(parts);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_.data());
    inParts(sampled, parts, [&](size_t begin, size_t end, size_t part) {
        Stats& stats = perPart[part];
        for (size_t k = begin; k < end; ++k) {
            const size_t i = k * stride;
            // The range takes in the separators, so they are counted too. Reading one byte before
            // and one after stays inside the block thanks to the padding at both ends.
            for (uint64_t p = trackStart(i); p < trackStart(i + 1); ++p) {
                ++stats.bytes[b[p]];
                ++stats.pairs[(b[p] << 8) | b[p + 1]];
                if (!isWordChar(b[p - 1])) ++stats.wordStarts[b[p]];
            }
        }
    });
    stats_.tracks = sampled;
    for (const Stats& stats : perPart) {
        for (size_t v = 0; v < 256; ++v) {
            stats_.bytes[v] += stats.bytes[v];
            stats_.wordStarts[v] += stats.wordStarts[v];
        }
        for (size_t v = 0; v < stats.pairs.size(); ++v) stats_.pairs[v] += stats.pairs[v];
    }
}

}  // namespace cratel
