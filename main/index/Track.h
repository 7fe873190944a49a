#pragma once
// One indexed audio file, never changed after it is made: a track whose tags are read,
// or whose file changed, is replaced by a new instance. Shared read-only across threads.
//
// A million of these stay in memory, so a track is one heap block: a small header, then its
// path, folded tag text, musical key and, only for non-ASCII names, the folded name and
// parent. The keys of an ASCII name and folder are derived from the path when asked for
// (folding ASCII is a byte-wise lower-casing).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/index/TagReaderResult.h"
#include "main/index/TrackBlock.h"
#include "main/index/TrackPtr.h"

namespace cratel {

class Track {
public:
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // `path` is raw bytes and the identity; it need not be valid UTF-8.
    static TrackPtr make(std::string_view path, uint8_t format, int64_t size, int64_t mtime,
                         std::optional<std::string_view> tags = std::nullopt, uint16_t quality = 0,
                         uint16_t bpm = 0, std::string_view musicKey = {});
    // The same file with its tags read: keeps path, format, size, time and the name keys.
    static TrackPtr make(const Track& old, const TagReader::Result& read);
    // The same as the first, carved from `carver`'s blocks (for the many tracks of a cache
    // read) unless it is null.
    static TrackPtr make(TrackBlock::Carver* carver, std::string_view path, uint8_t format, int64_t size,
                         int64_t mtime, std::optional<std::string_view> tags = std::nullopt, uint16_t quality = 0,
                         uint16_t bpm = 0, std::string_view musicKey = {});

    // (name, parent): the file name without extension, and the last two parent folders "A/B".
    static std::pair<std::string_view, std::string_view> split(std::string_view path);
    // (size, mtime) from stat, following links; (0, 0) when stat fails.
    static std::pair<int64_t, int64_t> fileInfo(const std::string& path);

    // Followed by a NUL, so data() may be handed to calls that want a C string.
    std::string_view path() const { return {bytes(), pathSize_}; }
    std::string key() const;     // fold of the name
    std::string dirKey() const;  // fold of the parent
    std::string_view tagKey() const { return {bytes() + pathSize_ + 1, tagSize_}; }
    bool tagged() const { return tagged_; }
    uint16_t quality() const { return quality_; }
    uint16_t bpm() const { return bpm_; }
    std::string_view musicKey() const { return {bytes() + pathSize_ + 1 + tagSize_, musicKeySize_}; }
    int64_t size() const { return size_; }
    int64_t mtime() const { return mtime_; }
    uint8_t format() const { return format_; }

    std::string name() const;  // file name without extension
    std::string dir() const;   // parent folder path
    std::string ext() const;   // lower-case extension, "" when none

    // The keys' bytes without making strings, for laying out search blocks: the size, and
    // a copy to `out` that returns the end of what it wrote.
    size_t keySize() const;
    char* copyKey(char* out) const;
    size_t dirKeySize() const;
    char* copyDirKey(char* out) const;
    // Both at once, the path split once: (keySize(), dirKeySize()), and the two keys copied
    // to `key` and `dirKey`, returning the end of the folder key.
    std::pair<size_t, size_t> keySizes() const;
    char* copyKeys(char* key, char* dirKey) const;

private:
    friend class TrackPtr;
    struct Texts;

    Track(const Texts& texts, uint8_t format, int64_t size, int64_t mtime, bool tagged, uint16_t quality,
          uint16_t bpm);
    static TrackPtr make(const Texts& texts, uint8_t format, int64_t size, int64_t mtime, bool tagged,
                         uint16_t quality, uint16_t bpm, TrackBlock::Carver* carver = nullptr);
    static void destroy(const Track* track);

    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    std::string_view storedKey() const;
    std::string_view storedDirKey() const;

    mutable std::atomic<uint32_t> refs_{0};
    uint16_t quality_;
    uint16_t bpm_;
    int64_t size_;
    int64_t mtime_;
    uint32_t pathSize_;
    uint32_t tagSize_;
    uint32_t musicKeySize_;
    uint8_t format_;
    bool tagged_;
    uint8_t kept_ = 0;  // which folded keys follow the texts, and whether a TrackBlock holds it
};

}  // namespace cratel
