/*
 * Reads ID3v2 tags and the fixed ID3v1 record at the end of a file. id3v2 checks the ten-byte
 * header, loads the body up to a cap, reverses tag-level unsynchronisation where it applies and
 * picks a Geometry for the version. walkFrames then steps from frame to frame with it, and
 * takeFrame decodes the wanted ones through id3Text, sending texts to the result and tempo and key
 * to extra. A frame size that does not fit ends the walk, but the texts gathered before it are
 * kept.
 */
#include "main/index/TagReaderId3.h"

#include <algorithm>
#include <array>

#include "main/index/TagReaderText.h"
#include "platform/text/Codecs.h"

namespace cratel::TagReader {

namespace {

enum class FrameKind { Other, Text, Bpm, Key };

// Title, artist, album, album artist, remixer, genre, subtitle in the 2.3/2.4 and 2.2 names.
FrameKind frameKind(std::string_view id) {
    static const std::array<std::string_view, 14> id3Frames = {"TIT2", "TPE1", "TALB", "TPE2", "TPE4", "TCON", "TIT3",
                                                               "TT2",  "TP1",  "TAL",  "TP2",  "TP4",  "TCO",  "TT3"};
    static const std::array<std::string_view, 2> id3Bpm = {"TBPM", "TBP"};
    static const std::array<std::string_view, 2> id3Key = {"TKEY", "TKE"};
    auto in = [id](const auto& table) { return std::find(table.begin(), table.end(), id) != table.end(); };
    if (in(id3Frames)) return FrameKind::Text;
    if (in(id3Bpm)) return FrameKind::Bpm;
    if (in(id3Key)) return FrameKind::Key;
    return FrameKind::Other;
}

// Frame layout by version: 2.2 uses 3-byte names and 6-byte headers, 2.3 and 2.4 use 4 and 10. The
// size forms differ too: the bytes 00 00 02 01 mean 513 in 2.3 but 257 in 2.4, where each byte
// carries seven bits.
struct Geometry {
    int version;
    size_t idLength;
    size_t headerLength;

    int64_t frameSize(std::string_view body, size_t pos) const {
        if (version == 2) return be24(body, pos + 3);
        if (version == 3) return be32(body, pos + 4);
        return synchsafe(body, pos + 4);
    }
};

// Offset of the first frame, past an optional extended header. The 2.3 size leaves out its own
// four bytes, so a stored 6 puts the frames at 10; the 2.4 size already counts them. walkFrames
// checks the result against the body.
int64_t firstFrame(std::string_view body, int version, int flags) {
    if (version < 3 || !(flags & 0x40) || body.size() < 4) return 0;
    return version == 3 ? be32(body, 0) + 4 : synchsafe(body, 0);
}

void takeFrame(FrameKind kind, std::string_view data, Extra& extra, Texts& out) {
    Texts values = id3Text(data);
    if (values.empty()) return;
    switch (kind) {
        case FrameKind::Bpm: extra.offerBpm(values.front()); break;
        case FrameKind::Key: extra.offerKey(values.front()); break;
        case FrameKind::Text:
            for (std::string& v : values) out.push_back(std::move(v));
            break;
        case FrameKind::Other: break;
    }
}

Texts walkFrames(std::string_view body, const Geometry& g, int64_t start, Extra& extra) {
    Texts out;
    if (start < 0 || static_cast<uint64_t>(start) > body.size()) return out;
    auto pos = static_cast<size_t>(start);
    // A zero byte where a name should start is padding. The first test keeps the subtraction from
    // wrapping when the body is shorter than a frame header.
    while (body.size() >= g.headerLength && pos <= body.size() - g.headerLength && body[pos] != 0) {
        const int64_t size = g.frameSize(body, pos);
        if (size == 0) break;
        const int64_t end = static_cast<int64_t>(pos + g.headerLength) + size;
        if (end > static_cast<int64_t>(body.size())) break;
        const FrameKind kind = frameKind(body.substr(pos, g.idLength));
        if (kind != FrameKind::Other) {
            std::string_view data = body.substr(pos + g.headerLength, static_cast<size_t>(size));
            std::string plain;
            // plain owns the restored bytes that data then views, so it has to live until
            // takeFrame returns.
            if (g.version == 4 && (byteAt(body, pos + 9) & 0x02)) data = plain = unsync(data);
            takeFrame(kind, data, extra, out);
        }
        pos = static_cast<size_t>(end);
    }
    return out;
}

// UTF-16 that holds an unpaired surrogate does not decode.
bool isWellFormedUtf16(std::string_view bytes, text::Utf16Order order) {
    bool pendingHigh = false;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = byteAt(bytes, i), b = byteAt(bytes, i + 1);
        const unsigned unit = order == text::Utf16Order::BigEndian ? (a << 8 | b) : (b << 8 | a);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate must follow a high one, and nothing else may: D83D DE00 passes, D83D
        // 0041 fails on the second unit.
        if (low != pendingHigh) return false;
        pendingHigh = high;
    }
    return !pendingHigh;
}

std::string decodeUtf16(std::string_view bytes, bool withBom) {
    // Without a byte-order mark, little-endian: what most writers of such frames produce.
    auto order = text::Utf16Order::BigEndian;
    if (withBom) {
        order = text::Utf16Order::LittleEndian;
        if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF) {
            order = text::Utf16Order::BigEndian;
            bytes.remove_prefix(2);
        } else if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE) {
            bytes.remove_prefix(2);
        }
    }
    // An empty result yields no values in id3Text, so takeFrame ignores the frame.
    if (!isWellFormedUtf16(bytes, order)) return {};
    return text::utf16ToUtf8(bytes, order);
}

}  // namespace

std::string unsync(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        // Skips one zero per 0xFF: FF 00 00 becomes FF 00.
        if (byteAt(bytes, i) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) ++i;
    }
    return out;
}

Texts id3Text(std::string_view frame) {
    if (frame.size() < 2) return {};
    const uint8_t encoding = byteAt(frame, 0);
    std::string_view bytes = frame.substr(1);
    std::string decoded;
    if (encoding == 1 || encoding == 2) {
        if (bytes.size() % 2) bytes.remove_suffix(1);
        decoded = decodeUtf16(bytes, encoding == 1);
    } else if (encoding == 3) {
        decoded = text::lossyUtf8(bytes);
    } else {
        decoded = legacy(bytes);
    }
    Texts values;
    size_t start = 0;
    // Splits at NULs and drops empty pieces: A, NUL, B, NUL gives just A and B.
    while (start <= decoded.size()) {
        size_t stop = decoded.find('\0', start);
        if (stop == std::string::npos) stop = decoded.size();
        if (stop > start) values.emplace_back(decoded, start, stop - start);
        start = stop + 1;
    }
    return values;
}

Texts id3v2(const File& file, int64_t start, Extra& extra, int64_t end) {
    if (start < 0 || start >= file.size()) return {};
    // A small tag comes with its header.
    const std::string header = file.readAhead(start, 10, end);
    if (header.size() != 10 || !hasAt(header, 0, "ID3")) return {};
    const int version = byteAt(header, 3);
    if (version < 2 || version > 4) return {};
    const int flags = byteAt(header, 5);
    const int64_t tagSize = synchsafe(header, 6);
    if (tagSize == 0) return {};
    // A larger tag is cut here; walkFrames stops at the frame that crosses the cut.
    std::string body = file.read(plus(start, 10), std::min(tagSize, maxBlock));
    if (body.empty()) return {};
    // Version 2.4 marks unsynchronisation per frame; the tag-level flag is only honoured before it.
    if (version < 4 && (flags & 0x80)) body = unsync(body);
    const Geometry geometry{version, version == 2 ? 3u : 4u, version == 2 ? 6u : 10u};
    return walkFrames(body, geometry, firstFrame(body, version, flags), extra);
}

Texts id3v1(const File& file) {
    if (file.size() <= 128) return {};
    const std::string tag = file.read(file.size() - 128, 128);
    if (tag.size() != 128 || !hasAt(tag, 0, "TAG")) return {};
    Texts out;
    for (size_t offset : {3, 33, 63}) {
        std::string_view field = std::string_view(tag).substr(offset, 30);
        // For a field that fills all 30 bytes find gives npos, and substr then keeps the whole
        // field.
        field = field.substr(0, field.find('\0'));
        out.emplace_back(trimSpaces(legacy(field)));
    }
    return out;
}

}  // namespace cratel::TagReader
