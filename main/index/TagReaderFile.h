#pragma once
// What the container readers share: bounded positional reads of one open file, the
// tempo and key accumulator, and field access that never reads past the bytes at hand.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cratel::files {
class ReadFile;
}

namespace cratel::TagReader {

using Texts = std::vector<std::string>;

// Largest tag body or metadata block read at once.
inline constexpr int64_t maxBlock = 0x80000;

// Tempo and key met so far during one read; the first of each wins.
struct Extra {
    uint16_t bpm = 0;
    std::string key;

    Extra() = default;
    Extra(uint16_t bpm, std::string key) : bpm(bpm), key(std::move(key)) {}

    void offerBpm(std::string_view text);
    void offerKey(std::string_view text);
};

// One open file, read with bounded preads through the file layer. The readers ask for many
// small pieces (box, chunk and block headers). Where the next pieces follow closely (the head
// of a file or of a container), a small read fetches a window of up to `windowSize` bytes and
// the next small reads inside it cost no system call. Elsewhere a small read fetches just its
// bytes (or the rest of the file, when that is less than a window): a header reached by
// skipping a large body is seldom followed by another one nearby, and a window per header
// would multiply the bytes read on files with many such bodies.
class File {
public:
    static constexpr int64_t windowSize = 0x4000;

    explicit File(const files::ReadFile& file);
    int64_t size() const { return size_; }
    // Up to `count` bytes at `offset`; empty when nothing can be read there.
    std::string read(int64_t offset, int64_t count) const;
    // The same, but a small read outside the window fetches a new window, ending no later than
    // `limit` (the end of the container whose contents come next).
    std::string readAhead(int64_t offset, int64_t count, int64_t limit = INT64_MAX) const;

private:
    bool inWindow(int64_t offset, int64_t count) const;
    std::string fromWindow(int64_t offset, int64_t count) const;
    std::string fetchWindow(int64_t offset, int64_t count, int64_t limit) const;

    const files::ReadFile& file_;
    int64_t size_;
    mutable int64_t windowStart_ = 0;
    mutable std::string window_;
};

// Offsets come from untrusted size fields: adding saturates instead of wrapping, so a
// huge size simply lands past the end of the file.
int64_t plus(int64_t a, int64_t b);

inline uint8_t byteAt(std::string_view b, size_t pos) { return static_cast<uint8_t>(b[pos]); }
// The callers check that the bytes exist.
int64_t be16(std::string_view b, size_t pos);
int64_t be24(std::string_view b, size_t pos);
int64_t be32(std::string_view b, size_t pos);
// Saturates at INT64_MAX.
int64_t be64(std::string_view b, size_t pos);
int64_t le16(std::string_view b, size_t pos);
int64_t le32(std::string_view b, size_t pos);
int64_t synchsafe(std::string_view b, size_t pos);

// True when `b` holds `tag` at `pos` (false when it would run past the end).
bool hasAt(std::string_view b, size_t pos, std::string_view tag);

}  // namespace cratel::TagReader
