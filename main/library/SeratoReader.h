#pragma once
// Reads the tracks of a Serato "database V2": records and fields of a four-letter tag, a
// 32-bit big-endian length and a value, texts in UTF-16 big-endian. Every length is checked
// against the data before it is used; fields of other tags are skipped by their length.
#include <string>
#include <string_view>
#include <vector>

#include "main/library/LibraryNames.h"

namespace cratel::SeratoReader {

// Larger files are not read: a real database of 100,000 tracks is far smaller.
inline constexpr int64_t maxFileSize = int64_t{1} << 30;

std::vector<LibraryNames::Entry> parse(std::string_view data, const std::string& volumePrefix);
std::vector<LibraryNames::Entry> readFile(const std::string& path, const std::string& volumePrefix);

}  // namespace cratel::SeratoReader
