/*
 * Serves small reads of one file from a single cached window, and decodes numbers and markers from
 * the bytes returned. Reading ahead refills the window; a plain read does so only near the end of
 * the file. Const reads replace the window, so one File must not be used by two threads at once.
 */
#include "main/index/TagReaderFile.h"

#include <algorithm>
#include <limits>

#include "main/index/TagReader.h"
#include "platform/files/ReadFile.h"

namespace cratel::TagReader {

void Extra::offerBpm(std::string_view text) {
    // The first usable value wins. Text that yields 0 leaves the slot open for a later offer.
    if (bpm == 0) bpm = bpmValue(text);
}

void Extra::offerKey(std::string_view text) {
    if (key.empty()) key = keyValue(text);
}

File::File(const files::ReadFile& file) : file_(file), size_(file.size()) {}

bool File::inWindow(int64_t offset, int64_t count) const {
    return offset >= windowStart_ && offset + count <= windowStart_ + static_cast<int64_t>(window_.size());
}

std::string File::fromWindow(int64_t offset, int64_t count) const {
    return window_.substr(static_cast<size_t>(offset - windowStart_), static_cast<size_t>(count));
}

std::string File::read(int64_t offset, int64_t count) const {
    // Comparing the bytes left, rather than adding offset and count, cannot overflow for a huge
    // count. The read is then cut at the end of the file: 20 bytes at offset 90 of 100 become 10.
    if (offset < 0 || count <= 0 || size_ - offset <= 0) return {};
    const int64_t n = std::min(count, size_ - offset);
    if (inWindow(offset, n)) return fromWindow(offset, n);
    // Tags often close a file: the last window's worth is read whole.
    if (n < windowSize && size_ - offset <= windowSize) return fetchWindow(offset, n, size_);
    return file_.readAt(offset, static_cast<size_t>(n));
}

std::string File::readAhead(int64_t offset, int64_t count, int64_t limit) const {
    if (offset < 0 || count <= 0 || size_ - offset <= 0) return {};
    const int64_t n = std::min(count, size_ - offset);
    if (inWindow(offset, n)) return fromWindow(offset, n);
    // A request as large as the window goes straight to the file and leaves the cached window as
    // it was.
    if (n >= windowSize) return file_.readAt(offset, static_cast<size_t>(n));
    return fetchWindow(offset, n, limit);
}

std::string File::fetchWindow(int64_t offset, int64_t count, int64_t limit) const {
    // The limit is a file offset that bounds only the reading ahead, never the request: 12 bytes
    // asked for with a limit 4 bytes away still read 12.
    const int64_t length = std::max(count, std::min({windowSize, size_ - offset, limit - offset}));
    window_ = file_.readAt(offset, static_cast<size_t>(length));
    windowStart_ = offset;
    return window_.substr(0, static_cast<size_t>(count));
}

int64_t plus(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both signs agree, so the sign of b tells which end to stop at.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t be16(std::string_view b, size_t pos) { return int64_t{byteAt(b, pos)} << 8 | byteAt(b, pos + 1); }

int64_t be24(std::string_view b, size_t pos) { return be16(b, pos) << 8 | byteAt(b, pos + 2); }

int64_t be32(std::string_view b, size_t pos) { return be24(b, pos) << 8 | byteAt(b, pos + 3); }

int64_t be64(std::string_view b, size_t pos) {
    const uint64_t v = static_cast<uint64_t>(be32(b, pos)) << 32 | static_cast<uint64_t>(be32(b, pos + 4));
    constexpr auto top = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Values above the signed maximum are capped, since the cast would make them negative.
    return static_cast<int64_t>(v > top ? top : v);
}

int64_t le16(std::string_view b, size_t pos) { return int64_t{byteAt(b, pos + 1)} << 8 | byteAt(b, pos); }

// The later half is the higher one: bytes 78 56 34 12 give 0x12345678.
int64_t le32(std::string_view b, size_t pos) { return le16(b, pos + 2) << 16 | le16(b, pos); }

int64_t synchsafe(std::string_view b, size_t pos) {
    // Each byte carries seven bits, so 00 00 02 01 is 2 * 128 + 1 = 257.
    return int64_t{byteAt(b, pos) & 0x7F} << 21 | int64_t{byteAt(b, pos + 1) & 0x7F} << 14 |
           int64_t{byteAt(b, pos + 2) & 0x7F} << 7 | (byteAt(b, pos + 3) & 0x7F);
}

bool hasAt(std::string_view b, size_t pos, std::string_view tag) {
    // The position is checked first because the unsigned subtraction would wrap.
    return pos <= b.size() && b.size() - pos >= tag.size() && b.compare(pos, tag.size(), tag) == 0;
}

}  // namespace cratel::TagReader
