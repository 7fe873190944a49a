/*
 * Gathers the audio details of an MP4 file by walking its nested boxes. mp4 locates the top-level
 * moov and mdat with walkBoxes, and without a moov it returns an empty result. The average rate
 * comes from the mdat size and the mvhd duration, the lossless flag from a byte search in moov,
 * and the tags from the udta, meta and ilst chain that findAtom follows. The ilst body is loaded
 * whole, and readItems and its helpers then work on offsets in memory instead of file positions.
 */
#include "main/index/TagReaderMp4.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "main/index/TagReaderText.h"
#include "platform/text/Codecs.h"

namespace cratel::TagReader {

namespace {

constexpr int maxBoxes = 512;
constexpr int64_t maxMovieScan = 0x400000;
// Far above any real rate and any cap applied later; keeps the integer well in range.
constexpr double kbpsCeiling = 1e9;

bool isMp4Key(std::string_view name) {
    // Title, artist, album, album artist, genre, grouping.
    static const std::array<std::string_view, 6> mp4Keys = {"\xA9nam", "\xA9" "ART", "\xA9" "alb",
                                                            "aART",    "\xA9gen",      "\xA9grp"};
    return std::find(mp4Keys.begin(), mp4Keys.end(), name) != mp4Keys.end();
}

using Span = std::pair<int64_t, int64_t>;

// Calls `visit(type, bodyStart, bodyEnd)` for the boxes from `start` to `end` while it returns true.
template <typename Visit>
void walkBoxes(const File& file, int64_t start, int64_t end, Visit visit) {
    if (start < 0 || start >= file.size() || plus(start, 8) > end) return;
    int64_t p = start;
    for (int i = 0; i < maxBoxes; ++i) {
        // A container's first box usually leads a run of small ones; later boxes follow large bodies.
        const int64_t want = std::min<int64_t>(16, file.size() - p);
        const std::string h = i == 0 ? file.readAhead(p, want, end) : file.read(p, want);
        if (h.size() < 8) return;
        const int64_t field = be32(h, 0);
        int64_t size = field, header = 8, minimum = 8;
        // A size of 0 runs to the end of the container; 1 says that a 64-bit size follows the
        // type, which makes the header 16 bytes. If those bytes are missing, size stays 1 and the
        // next check ends the walk.
        if (field == 0) {
            size = end - p;
        } else if (field == 1 && h.size() == 16) {
            size = be64(h, 8);
            header = minimum = 16;
        }
        if (size < minimum) return;
        // The body handed out is clipped to the container, but the step below uses the full size,
        // so an oversized box is visited once and then ends the walk.
        if (!visit(std::string_view(h).substr(4, 4), p + header, std::min(plus(p, size), end))) return;
        p = plus(p, size);
        if (p < 0 || p >= file.size() || plus(p, 8) > end) return;
    }
}

int64_t averageKbps(const File& file, const Span& moov, const std::optional<Span>& mdat) {
    const auto mvhd = findAtom(file, "mvhd", moov.first, moov.second);
    if (!mvhd || !mdat) return 0;
    const std::string header = file.read(mvhd->first, 32);
    if (header.size() != 32) return 0;
    // Version 1 stores its two leading times in 8 bytes each instead of 4, which moves the time
    // scale from 12 to 20 and the duration from 16 to 24.
    const bool wide = byteAt(header, 0) == 1;
    const int64_t timeScale = be32(header, wide ? 20 : 12);
    const int64_t duration = wide ? be64(header, 24) : be32(header, 16);
    if (timeScale == 0 || duration <= 0) return 0;
    const double seconds = static_cast<double>(duration) / static_cast<double>(timeScale);
    // For example, 4,000,000 bytes over 250 seconds are 32,000,000 bits, so 128 kbit/s.
    return roundedKbps(static_cast<double>(mdat->second - mdat->first) * 8 / seconds / 1000);
}

bool mentionsAlac(const File& file, const Span& moov) {
    const int64_t length = moov.second - moov.first;
    if (length <= 0 || length > maxMovieScan) return false;
    return file.read(moov.first, length).find("alac") != std::string::npos;
}

void readTempo(std::string_view body, size_t q, size_t end, Extra& extra) {
    // The data box must be the first child: 8 bytes of item header, 16 of data header, type and
    // locale, then the value at offset 24. A tempo found earlier is kept.
    if (extra.bpm != 0 || end < q + 26 || !hasAt(body, q + 12, "data")) return;
    const int64_t v = be16(body, q + 24);
    // Kept in tenths: 128 becomes 1280. The upper bound holds the product to 9980, well within
    // uint16_t.
    if (v >= 20 && v <= 998) extra.bpm = static_cast<uint16_t>(v * 10);
}

// The children of an item: calls `child(type, start, end)` while they fit the item.
template <typename Child>
void walkChildren(std::string_view body, size_t q, size_t end, size_t minimum, size_t lookahead, Child child) {
    // Children start after the item's 8-byte header. A positive minimum guarantees progress, and
    // it lets the callbacks subtract the prefix they skip without wrapping.
    size_t c = q + 8;
    while (c + lookahead <= end) {
        const int64_t size = be32(body, c);
        if (size < static_cast<int64_t>(minimum) || size > static_cast<int64_t>(end - c)) return;
        child(body.substr(c + 4, 4), c, c + static_cast<size_t>(size));
        c += static_cast<size_t>(size);
    }
}

void readFreeformKey(std::string_view body, size_t q, size_t end, Extra& extra) {
    if (!extra.key.empty()) return;
    std::string name, data;
    // Both children are gathered before the name is judged, so their order does not matter. The
    // minimum of 12 suits name; data needs 16 and is tested for that separately.
    walkChildren(body, q, end, 12, 8, [&](std::string_view type, size_t start, size_t stop) {
        if (type == "name") {
            name = lowerCase(text::lossyUtf8(body.substr(start + 12, stop - start - 12)));
        } else if (type == "data" && stop - start >= 16) {
            data = text::lossyUtf8(body.substr(start + 16, stop - start - 16));
        }
    });
    if (name == "initialkey" || name == "key") extra.offerKey(data);
}

void readTextItem(std::string_view body, size_t q, size_t end, Texts& out) {
    walkChildren(body, q, end, 16, 16, [&](std::string_view type, size_t start, size_t stop) {
        if (type == "data") out.push_back(text::lossyUtf8(body.substr(start + 16, stop - start - 16)));
    });
}

Texts readItems(std::string_view body, Extra& extra) {
    Texts out;
    size_t q = 0;
    // q stays within the body because each size is checked before the step, so the subtraction
    // cannot wrap.
    while (body.size() - q >= 8) {
        const int64_t size = be32(body, q);
        if (size < 8 || size > static_cast<int64_t>(body.size() - q)) break;
        const size_t end = q + static_cast<size_t>(size);
        const std::string_view name = body.substr(q + 4, 4);
        if (name == "tmpo") {
            readTempo(body, q, end, extra);
        } else if (name == "----") {
            readFreeformKey(body, q, end, extra);
        } else if (isMp4Key(name)) {
            readTextItem(body, q, end, out);
        }
        q = end;
    }
    return out;
}

Texts readTags(const File& file, const std::pair<int64_t, int64_t>& moov, Extra& extra) {
    const auto udta = findAtom(file, "udta", moov.first, moov.second);
    if (!udta) return {};
    const auto meta = findAtom(file, "meta", udta->first, udta->second);
    if (!meta) return {};
    // The meta box carries a version and flags word before its children.
    const auto ilst = findAtom(file, "ilst", meta->first + 4, meta->second);
    // An oversized list is dropped whole, not cut to the limit as id3v2 does with its body.
    if (!ilst || ilst->second - ilst->first > maxBlock) return {};
    const std::string body = file.read(ilst->first, ilst->second - ilst->first);
    if (body.size() < 8) return {};
    return readItems(body, extra);
}

}  // namespace

int64_t roundedKbps(double kbps) {
    if (!std::isfinite(kbps) || kbps <= 0) return 0;
    return static_cast<int64_t>(std::round(std::min(kbps, kbpsCeiling)));
}

std::optional<std::pair<int64_t, int64_t>> findAtom(const File& file, std::string_view type, int64_t start, int64_t end) {
    std::optional<Span> found;
    walkBoxes(file, start, end, [&](std::string_view t, int64_t first, int64_t last) {
        if (t == type) found = Span(first, last);
        return !found;
    });
    return found;
}

Mp4Found mp4(const File& file, Extra& extra) {
    // One walk finds both top-level boxes: the boxes before them are walked only once.
    std::optional<Span> moov, mdat;
    walkBoxes(file, 0, file.size(), [&](std::string_view type, int64_t first, int64_t last) {
        // The first box of each type wins, and the walk stops once both are known. Without an mdat
        // the rate stays 0.
        if (type == "moov" && !moov) moov = Span(first, last);
        if (type == "mdat" && !mdat) mdat = Span(first, last);
        return !(moov && mdat);
    });
    if (!moov) return {};
    Mp4Found found;
    found.kbps = averageKbps(file, *moov, mdat);
    found.alac = mentionsAlac(file, *moov);
    found.texts = readTags(file, *moov, extra);
    return found;
}

}  // namespace cratel::TagReader
