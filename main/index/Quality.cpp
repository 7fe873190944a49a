/*
 * Ranks a track by one integer, higher being better, from its packed quality value and its format
 * row. Format ids are turned once into a table of kinds indexed by row, so ranking itself compares
 * no strings.
 */
#include "main/index/Quality.h"

#include "main/index/TagReaderResult.h"
#include "main/index/Track.h"

namespace cratel::Quality {

const std::set<std::string>& losslessFormats() {
    static const std::set<std::string> ids = {"wav", "aiff", "flac", "dsd", "ape"};
    return ids;
}

const std::set<std::string>& videoFormats() {
    static const std::set<std::string> ids = {"mp4", "video"};
    return ids;
}

const std::array<uint8_t, Formats::count>& formatKind() {
    static const auto kinds = [] {
        std::array<uint8_t, Formats::count> k{};
        const auto& rows = Formats::all();
        for (size_t i = 0; i < rows.size() && i < k.size(); ++i) {
            if (losslessFormats().count(rows[i].id)) k[i] = 1;
            else if (videoFormats().count(rows[i].id)) k[i] = 2;
        }
        return k;
    }();
    return kinds;
}

int rank(uint16_t quality, uint8_t format) {
    // Tested before the kind, because an mp4 row is of the video kind and would otherwise rank 0.
    if (quality == TagReader::alac) return 10016;
    const uint8_t kind = format < formatKind().size() ? formatKind()[format] : 0;
    const bool hasDepth = (quality & TagReader::bitDepthFlag) != 0;
    if (kind == 2) return 0;
    // A depth of 24 ranks 10024; an unknown depth ranks 10016, level with 16-bit.
    if (kind == 1) return hasDepth ? 10000 + (quality & ~TagReader::bitDepthFlag) : 10016;
    return hasDepth ? 0 : quality;
}

int rank(const Track& track) { return rank(track.quality(), track.format()); }

}  // namespace cratel::Quality
