#pragma once
// The folded keys of a snapshot laid out for scanning: every track's file-name, tag,
// DJ-library title and folder keys back to back in one byte block, each followed by a
// space (a byte no query token holds, so no occurrence spans two keys), the DJ-library
// comments in a second block, and the per-track values a scan filters on in flat arrays.
// Built once with each snapshot and never changed, so any thread may read it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/index/LargeBuffer.h"
#include "main/index/Track.h"

namespace cratel {

class SearchKeys {
public:
    enum Field { Name = 0, Tag = 1, Library = 2, Folder = 3 };
    static constexpr char separator = ' ';
    // Separator bytes before the first key and after the last one, so vector loads may
    // run past either end.
    static constexpr size_t padding = 64;

    // Byte counts from a sample of the keys; they rank how selective a byte pattern is.
    struct Stats {
        std::vector<uint32_t> bytes = std::vector<uint32_t>(256);
        std::vector<uint32_t> wordStarts = std::vector<uint32_t>(256);  // byte after a separator
        std::vector<uint32_t> pairs = std::vector<uint32_t>(65536);
        size_t tracks = 0;  // tracks sampled
        uint32_t pair(uint8_t a, uint8_t b) const { return pairs[(a << 8) | b]; }
    };

    // What a scan bounds a track by before it reads any key byte, packed so a pass over
    // every track reads one 16-byte record each.
    struct NameFacts {
        uint64_t pairs;       // LetterPairs::ofKey of the file-name key
        uint16_t rank;        // quality rank
        uint16_t words;       // LetterPairs::wordsOf the file-name key
        uint32_t head : 24;   // its first three bytes, zeros past its end
        uint32_t length : 8;  // its byte length, at most maxLength
    };
    static constexpr uint32_t maxLength = 255;
    static_assert(sizeof(NameFacts) == 16);

    // Non-empty keys of some tracks: (track index, key), ascending by index.
    using SparseKeys = std::vector<std::pair<uint32_t, std::string>>;

    SearchKeys(const std::vector<TrackPtr>& tracks, const SparseKeys& libKeys, const SparseKeys& commentKeys);

    size_t size() const { return count_; }

    // The key block: track i's keys lie in [trackStart(i), trackStart(i + 1)).
    const char* bytes() const { return bytes_.data(); }
    size_t byteCount() const { return starts_[count_]; }
    uint64_t trackStart(size_t i) const { return starts_[i]; }
    std::string_view key(size_t i, Field f) const {
        const uint64_t start = starts_[i];
        const uint64_t begin = start + (f == Name ? 0 : fields_[i][f - 1]);
        const uint64_t end = f == Folder ? starts_[i + 1] : start + fields_[i][f];
        return {bytes_.data() + begin, end - 1 - begin};
    }

    // key(i, Name), found without reading the offsets of the other keys.
    std::string_view name(size_t i) const {
        const uint32_t length = facts_[i].length;
        return length < maxLength ? std::string_view(bytes_.data() + starts_[i], length) : key(i, Name);
    }

    uint8_t format(size_t i) const { return formats_[i]; }
    int64_t fileSize(size_t i) const { return sizes_[i]; }
    uint64_t pathHash(size_t i) const { return pathHashes_[i]; }
    const NameFacts& nameFacts(size_t i) const { return facts_[i]; }
    // `bytes`' first three, as NameFacts::head holds them.
    static uint32_t headOf(std::string_view bytes);

    // Indices of the tracks with a DJ-library comment, ascending; comment(k) is the k-th one's.
    const std::vector<uint32_t>& commented() const { return commented_; }
    std::string_view comment(size_t k) const {
        return {comments_.get() + commentOffsets_[k], commentOffsets_[k + 1] - 1 - commentOffsets_[k]};
    }
    // Track i's comment, empty when it has none.
    std::string_view commentOf(size_t i) const;

    const Stats& stats() const { return stats_; }

private:
    void allocatePerTrack(size_t count);
    void layOutKeys(const std::vector<TrackPtr>& tracks, const SparseKeys& libKeys);
    void layOutComments(const SparseKeys& commentKeys);
    void sample();

    // A million tracks make some 120 MB here, built anew with every snapshot: the blocks are
    // mapped on their own (huge pages where offered) and filled by several threads, never
    // cleared first.
    LargeBuffer bytes_;
    LargeBuffer perTrack_;  // the arrays below, one after another
    size_t count_ = 0;
    uint64_t* starts_ = nullptr;  // per track, plus the end
    // Per track: where its tag, library and folder keys start, from the track's start.
    std::array<uint32_t, 3>* fields_ = nullptr;
    int64_t* sizes_ = nullptr;
    uint64_t* pathHashes_ = nullptr;
    NameFacts* facts_ = nullptr;
    uint8_t* formats_ = nullptr;
    std::unique_ptr<char[]> comments_;
    std::vector<uint64_t> commentOffsets_;
    std::vector<uint32_t> commented_;
    Stats stats_;
};

}  // namespace cratel
