/*
 * Collects tag texts, tempo, key and sample width from FLAC metadata. flac steps from block header
 * to block header, noting the width on the way, and hands the first readable comment block to
 * vorbis. vorbis checks each length before takeComment sorts the entry into the text list or the
 * shared extra. When its bytes end too early it says so through ranOut, so a caller holding a
 * prefix can come back with more.
 */
#include "main/index/TagReaderFlac.h"

#include <algorithm>
#include <array>

#include "main/index/TagReaderText.h"
#include "platform/text/Codecs.h"

namespace cratel::TagReader {

namespace {

constexpr int maxBlocks = 64;
constexpr int64_t maxComments = 500;

bool isVorbisKey(std::string_view name) {
    static const std::array<std::string_view, 10> vorbisKeys = {
        "TITLE", "ARTIST", "ALBUM", "ALBUMARTIST", "ALBUM ARTIST", "REMIXER", "MIXARTIST", "GENRE", "SUBTITLE", "VERSION"};
    return std::find(vorbisKeys.begin(), vorbisKeys.end(), name) != vorbisKeys.end();
}

void takeComment(std::string_view raw, Extra& extra, Texts& out) {
    const std::string comment = text::lossyUtf8(raw);
    // Splits at the first equals sign, so a value may contain more of them; an entry without one
    // is skipped.
    const size_t equals = comment.find('=');
    if (equals == std::string::npos) return;
    const std::string name = upperCase(std::string_view(comment).substr(0, equals));
    const std::string_view value = std::string_view(comment).substr(equals + 1);
    if (isVorbisKey(name)) {
        out.emplace_back(value);
    } else if (name == "BPM" || name == "TEMPO") {
        extra.offerBpm(value);
    } else if (name == "INITIALKEY" || name == "KEY") {
        extra.offerKey(value);
    }
}

// The length field at `pos` and the text after it both lie within the bytes.
bool fits(std::string_view bytes, size_t pos) {
    if (pos > bytes.size() || bytes.size() - pos < 4) return false;
    return static_cast<uint64_t>(le32(bytes, pos)) <= bytes.size() - pos - 4;
}

}  // namespace

Texts vorbis(std::string_view bytes, size_t pos, Extra& extra, bool* ranOut) {
    auto outOfBytes = [ranOut] {
        if (ranOut) *ranOut = true;
    };
    if (pos > bytes.size() || bytes.size() - pos < 4) return outOfBytes(), Texts{};
    const uint64_t countAt = pos + 4 + static_cast<uint64_t>(le32(bytes, pos));
    if (countAt > bytes.size() || bytes.size() - countAt < 4) return outOfBytes(), Texts{};
    const int64_t count = std::min(le32(bytes, countAt), maxComments);
    size_t at = countAt + 4;
    // An empty list is complete, so ranOut stays unset here.
    if (count == 0) return {};
    if (!fits(bytes, at)) return outOfBytes(), Texts{};
    Texts out;
    for (int64_t i = 0; i < count; ++i) {
        if (!fits(bytes, at)) {
            // The entries read so far are still returned, with the flag raised.
            outOfBytes();
            break;
        }
        const auto length = static_cast<size_t>(le32(bytes, at));
        takeComment(bytes.substr(at + 4, length), extra, out);
        at += 4 + length;
    }
    return out;
}

Found flac(const File& file, int64_t start, Extra& extra) {
    int64_t block = plus(start, 4);
    if (block < 0 || block >= file.size()) return {};
    Found found;
    for (int i = 0; i < maxBlocks; ++i) {
        const std::string header = file.read(block, 4);
        if (header.size() < 4) break;
        const bool last = byteAt(header, 0) & 0x80;
        const int type = byteAt(header, 0) & 0x7F;
        const int64_t length = be24(header, 1);
        if (type == 4) {
            const std::string comments = file.read(block + 4, std::min(length, maxBlock));
            // Returns at once, so bits is known here only when the type 0 block came first; an
            // empty read lets the walk go on.
            if (!comments.empty()) return {vorbis(comments, 0, extra), found.bits};
        } else if (type == 0) {
            const std::string info = file.read(block + 4, std::min<int64_t>(18, file.size() - (block + 4)));
            // The five-bit field straddles two bytes and holds the width minus one: low bit 0 and
            // high nibble 0xF give 15, so 16 bits.
            if (info.size() == 18) found.bits = ((byteAt(info, 12) & 0x01) << 4 | byteAt(info, 13) >> 4) + 1;
        }
        if (last) break;
        block = plus(block, 4 + length);
        if (block < 0 || block >= file.size()) break;
    }
    return found;
}

}  // namespace cratel::TagReader
