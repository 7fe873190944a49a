#pragma once
// One indexed audio file, never changed after it is made: a track whose tags are read,
// or whose file changed, is replaced by a new instance. Shared read-only across threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/index/TagReaderResult.h"

namespace cratel {

class Track;
using TrackPtr = std::shared_ptr<const Track>;

class Track {
public:
    // `path` is raw bytes and the identity; it need not be valid UTF-8.
    Track(std::string path, uint8_t format, int64_t size, int64_t mtime, std::optional<std::string_view> tags,
          uint16_t quality = 0, uint16_t bpm = 0, std::string musicKey = {});
    // The same file with its tags read: keeps path, format, size, time and the name keys.
    Track(const Track& old, const TagReader::Result& read);

    static TrackPtr make(std::string path, uint8_t format, int64_t size, int64_t mtime,
                         std::optional<std::string_view> tags = std::nullopt, uint16_t quality = 0,
                         uint16_t bpm = 0, std::string musicKey = {}) {
        return std::make_shared<const Track>(std::move(path), format, size, mtime, tags, quality, bpm,
                                             std::move(musicKey));
    }

    // (name, parent): the file name without extension, and the last two parent folders "A/B".
    static std::pair<std::string_view, std::string_view> split(std::string_view path);
    // (size, mtime) from stat, following links; (0, 0) when stat fails.
    static std::pair<int64_t, int64_t> fileInfo(const std::string& path);

    const std::string& path() const { return path_; }
    const std::string& key() const { return key_; }
    const std::string& dirKey() const { return dirKey_; }
    const std::string& tagKey() const { return tagKey_; }
    bool tagged() const { return tagged_; }
    uint16_t quality() const { return quality_; }
    uint16_t bpm() const { return bpm_; }
    const std::string& musicKey() const { return musicKey_; }
    int64_t size() const { return size_; }
    int64_t mtime() const { return mtime_; }
    uint8_t format() const { return format_; }

    std::string name() const;  // file name without extension
    std::string dir() const;   // parent folder path
    std::string ext() const;   // lower-case extension, "" when none

private:
    std::string path_;
    std::string key_;
    std::string dirKey_;
    std::string tagKey_;
    std::string musicKey_;
    int64_t size_;
    int64_t mtime_;
    uint16_t quality_;
    uint16_t bpm_;
    uint8_t format_;
    bool tagged_;
};

}  // namespace cratel
