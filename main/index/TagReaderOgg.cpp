#include "main/index/TagReaderOgg.h"

#include <algorithm>

#include "main/index/TagReaderFlac.h"

namespace cratel::TagReader {

namespace {

constexpr int64_t scanLength = 0x10000;
constexpr size_t pageHeaderLength = 27;

}  // namespace

std::optional<std::string> oggPackets(std::string_view pages) {
    if (pages.size() < pageHeaderLength || !hasAt(pages, 0, "OggS")) return std::nullopt;
    std::string packets;
    size_t pos = 0;
    int64_t serial = -1;
    while (pages.size() - pos >= pageHeaderLength && hasAt(pages, pos, "OggS")) {
        const size_t segments = byteAt(pages, pos + 26);
        const size_t table = pos + pageHeaderLength;
        if (pages.size() - table < segments) break;
        size_t length = 0;
        for (size_t i = 0; i < segments; ++i) length += byteAt(pages, table + i);
        const int64_t pageSerial = le32(pages, pos + 14);
        if (serial < 0) serial = pageSerial;
        const size_t data = table + segments;
        const size_t available = std::min(length, pages.size() - data);
        if (pageSerial == serial) packets.append(pages, data, available);
        if (available < length) break;
        pos = data + length;
    }
    return packets;
}

namespace {

struct Comments {
    Texts texts;
    bool decided = true;  // false: the bytes at hand are a prefix too short to decide
};

// The comment header in `pages`: all the bytes the scan may see, or a prefix of them.
Comments findComments(std::string_view pages, bool whole, Extra& extra) {
    const std::optional<std::string> packets = oggPackets(pages);
    const std::string_view bytes = packets ? std::string_view(*packets) : pages;
    const std::string_view vorbisTag("\x03vorbis", 7), opusTag("OpusTags");
    size_t at = bytes.find(vorbisTag);
    if (at != std::string_view::npos) {
        at += vorbisTag.size();
    } else if (!whole) {
        return {{}, false};  // a Vorbis header later on would win over "OpusTags"
    } else if ((at = bytes.find(opusTag)) != std::string_view::npos) {
        at += opusTag.size();
    } else {
        return {};
    }
    bool ranOut = false;
    Texts texts = vorbis(bytes, at, extra, &ranOut);
    if (ranOut && !whole) return {{}, false};
    return {std::move(texts), true};
}

}  // namespace

// A comment header may span several pages: its packet is read with the page headers taken
// out, else a page boundary inside the list would cut it or turn the next length into garbage.
// The first window of the file usually holds the whole header; the 64 KiB are read otherwise.
Texts ogg(const File& file, Extra& extra) {
    if (file.size() <= 0) return {};
    const int64_t n = std::min(file.size(), scanLength);
    for (const int64_t length : {std::min(n, File::windowSize), n}) {
        Extra trial = extra;
        Comments found = findComments(file.read(0, length), length == n, trial);
        if (found.decided) {
            extra = trial;
            return std::move(found.texts);
        }
    }
    return {};
}

}  // namespace cratel::TagReader
