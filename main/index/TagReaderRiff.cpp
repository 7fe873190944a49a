#include "main/index/TagReaderRiff.h"

#include <algorithm>
#include <array>

#include "main/index/TagReaderId3.h"
#include "main/index/TagReaderText.h"
#include "platform/text/Codecs.h"

namespace cratel::TagReader {

namespace {

constexpr int maxChunks = 64;
constexpr int64_t firstChunk = 12;

bool isRiffInfoKey(std::string_view id) {
    // Title, artist, product (album), genre.
    static const std::array<std::string_view, 4> riffInfo = {"INAM", "IART", "IPRD", "IGNR"};
    return std::find(riffInfo.begin(), riffInfo.end(), id) != riffInfo.end();
}

bool isId3Chunk(std::string_view id) { return id == "id3 " || id == "ID3 "; }

// The next chunk after one of `size` bytes at `k` (odd sizes are followed by a pad byte),
// or -1 when the walk ends there.
int64_t nextChunk(const File& file, int64_t k, int64_t size) {
    const int64_t next = plus(plus(k, 8), size + (size & 1));
    if (next < 0 || next >= file.size() || plus(next, 8) > file.size()) return -1;
    return next;
}

void readInfoList(std::string_view list, Texts& out) {
    if (list.size() < 12) return;
    size_t j = 4;
    while (true) {
        const int64_t size = le32(list, j + 4);
        const int64_t end = static_cast<int64_t>(j + 8) + size;
        if (end > static_cast<int64_t>(list.size())) return;
        if (isRiffInfoKey(list.substr(j, 4))) {
            std::string_view value = list.substr(j + 8, static_cast<size_t>(size));
            value = value.substr(0, value.find('\0'));
            out.push_back(text::isValidUtf8(value) ? std::string(value) : legacy(value));
        }
        const int64_t next = end + (size & 1);
        if (next + 8 > static_cast<int64_t>(list.size())) return;
        j = static_cast<size_t>(next);
    }
}

// The bit depth of a canonical header ("fmt " right at offset 12), for files whose
// ID3 chunk comes before their own "fmt " chunk.
int canonicalBits(const File& file) {
    const std::string head = file.read(firstChunk, std::min<int64_t>(file.size(), 44) - firstChunk);
    if (head.size() < 24 || !hasAt(head, 0, "fmt ")) return 0;
    return static_cast<int>(le16(head, 22));
}

// Walks the chunks after the 12-byte form header: onChunk(id, size, dataOffset) returns
// false to stop. Chunk sizes are little-endian in WAVE and big-endian in AIFF.
template <typename OnChunk>
void walkChunks(const File& file, bool bigEndian, OnChunk&& onChunk) {
    int64_t k = firstChunk;
    for (int i = 0; i < maxChunks && k >= 0; ++i) {
        const std::string header = file.read(k, 8);
        if (header.size() < 8) return;
        const int64_t size = bigEndian ? be32(header, 4) : le32(header, 4);
        if (!onChunk(std::string_view(header).substr(0, 4), size, k + 8)) return;
        k = nextChunk(file, k, size);
    }
}

}  // namespace

Found riff(const File& file, Extra& extra) {
    if (file.size() < 20) return {};
    Found found;
    walkChunks(file, false, [&](std::string_view id, int64_t size, int64_t d) {
        if (id == "fmt " && d < file.size()) {
            const std::string format = file.read(d, std::min<int64_t>(16, file.size() - d));
            if (format.size() == 16) found.bits = static_cast<int>(le16(format, 14));
        } else if (isId3Chunk(id)) {
            Texts texts = id3v2(file, d, extra, plus(d, size));
            if (!texts.empty()) {
                found = {std::move(texts), found.bits > 0 ? found.bits : canonicalBits(file)};
                return false;
            }
        } else if (id == "LIST" && size >= 4 && size <= maxBlock) {
            const std::string list = file.read(d, size);
            if (hasAt(list, 0, "INFO")) readInfoList(list, found.texts);
        }
        return true;
    });
    return found;
}

Found aiff(const File& file, Extra& extra) {
    if (file.size() < 20) return {};
    Found found;
    walkChunks(file, true, [&](std::string_view id, int64_t size, int64_t d) {
        if (id == "COMM" && d < file.size()) {
            const std::string common = file.read(d, std::min<int64_t>(8, file.size() - d));
            if (common.size() == 8) found.bits = static_cast<int>(be16(common, 6));
        } else if (isId3Chunk(id)) {
            found.texts = id3v2(file, d, extra, plus(d, size));
        }
        return !(found.bits > 0 && !found.texts.empty());
    });
    return found;
}

}  // namespace cratel::TagReader
