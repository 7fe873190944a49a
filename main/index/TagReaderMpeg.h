#pragma once
// The average bit rate of MPEG audio Layer III: the first confirmed frame, and its Info,
// Xing or VBRI header when it has one.
#include <cstdint>
#include <optional>
#include <string_view>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

struct Mp3Frame {
    int64_t kbps;
    int64_t sampleRate;
    int64_t length;  // bytes, padding included
    bool mpeg1;
    bool mono;
};

// kbit/s of the audio from `start` (0, or the end of a leading ID3v2 tag); 0 when none.
int64_t mp3Kbps(const File& file, int64_t start);

// The Layer III frame header at `pos`, if one stands there.
std::optional<Mp3Frame> mp3Header(std::string_view bytes, size_t pos);

}  // namespace cratel::TagReader
