#include "main/index/TagReaderOgg.h"

#include <algorithm>

#include "main/index/TagReaderFlac.h"

namespace cratel::TagReader {

namespace {

constexpr int64_t scanLength = 0x10000;
constexpr size_t pageHeaderLength = 27;

}  // namespace

std::string oggPackets(std::string_view pages) {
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

// A comment header may span several pages: its packet is read with the page headers taken
// out, else a page boundary inside the list would cut it or turn the next length into garbage.
Texts ogg(const File& file, Extra& extra) {
    if (file.size() <= 0) return {};
    const std::string pages = file.read(0, std::min(file.size(), scanLength));
    std::string packets = oggPackets(pages);
    const std::string_view bytes = packets.empty() ? std::string_view(pages) : std::string_view(packets);
    for (std::string_view pattern : {std::string_view("\x03vorbis", 7), std::string_view("OpusTags")}) {
        const size_t at = bytes.find(pattern);
        if (at != std::string_view::npos) return vorbis(bytes, at + pattern.size(), extra);
    }
    return {};
}

}  // namespace cratel::TagReader
