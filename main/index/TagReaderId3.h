#pragma once
// ID3v2 (versions 2.2, 2.3, 2.4) and ID3v1 tags, also used for ID3 chunks of WAVE and AIFF.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

// The texts of an ID3v2 tag that starts at `start` inside a container ending at `end`; tempo
// and key go to `extra`.
Texts id3v2(const File& file, int64_t start, Extra& extra, int64_t end = INT64_MAX);
// Title, artist and album of a trailing ID3v1 tag (empty texts included).
Texts id3v1(const File& file);

// The values of one text frame body (encoding byte first).
Texts id3Text(std::string_view frame);
// Reverses unsynchronisation: every 0x00 right after a 0xFF is dropped.
std::string unsync(std::string_view bytes);

}  // namespace cratel::TagReader
