#pragma once
// Reads one audio file's tags, quality, tempo and key with small, bounded, positional
// reads. Pure functions, callable from any thread; every failure gives less information.
#include <cstdint>
#include <string>
#include <string_view>

#include "main/index/TagReaderResult.h"

namespace cratel::TagReader {

Result read(const std::string& path);

// "" for 0, "ALAC", "24-bit", or the bit rate.
std::string qualityText(uint16_t quality);
// "" for 0, "128" or "128.5".
std::string bpmText(uint16_t tenths);
// Tenths of a beat per minute from free text; 0 unless 20 <= tempo < 999.
uint16_t bpmValue(std::string_view text);
// A key of at most four characters ("Am", "8A", "C#"), or "".
std::string keyValue(std::string_view text);

}  // namespace cratel::TagReader
