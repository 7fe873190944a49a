#pragma once
// The kinds of audio formats and the quality rank that "prefer higher quality" sorts by:
// lossless with bit depth, then other lossless, then lossy by bit rate, video last.
#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "main/core/Formats.h"

namespace cratel {

class Track;

namespace Quality {

const std::set<std::string>& losslessFormats();
const std::set<std::string>& videoFormats();
// Per row of Formats::all(): 1 lossless, 2 video, 0 anything else.
const std::array<uint8_t, Formats::count>& formatKind();

int rank(uint16_t quality, uint8_t format);
int rank(const Track& track);

}  // namespace Quality
}  // namespace cratel
