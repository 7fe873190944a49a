#pragma once
// MP4/M4A: item atoms of the iTunes-style tag, average bit rate and lossless Apple audio.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

struct Mp4Found {
    Texts texts;
    int64_t kbps = 0;
    bool alac = false;
};

Mp4Found mp4(const File& file, Extra& extra);

// The body (start, end) of the first box of `type` among the boxes from `start` to `end`.
std::optional<std::pair<int64_t, int64_t>> findAtom(const File& file, std::string_view type, int64_t start, int64_t end);

// A bit rate in kbit/s rounded half away from zero; NaN, infinities and values out of
// range are brought to 0 or to the cap before any integer conversion.
int64_t roundedKbps(double kbps);

}  // namespace cratel::TagReader
