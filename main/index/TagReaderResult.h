#pragma once
// What reading one file's tags yields.
#include <cstdint>
#include <string>

namespace cratel::TagReader {

inline constexpr uint16_t alac = 0xFFFF;
inline constexpr uint16_t bitDepthFlag = 0x8000;

struct Result {
    std::string tags;      // one search text, at most 400 user-perceived characters
    uint16_t quality = 0;  // 0 none, alac, bitDepthFlag | depth, else kbit/s
    uint16_t bpm = 0;      // tenths of a beat per minute
    std::string key;
};

}  // namespace cratel::TagReader
