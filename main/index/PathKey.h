#pragma once
// Track paths as keys of the stores kept by path (learning, pins, tempo corrections):
// paths in composed and decomposed Unicode form are one key. Paths that are not valid
// UTF-8 compare as raw bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace cratel::PathKey {

// The NFC form of a valid UTF-8 path; any other path unchanged.
std::string canonical(std::string_view path);

// A hash of the canonical form: equal for canonically equivalent paths.
uint64_t hash(std::string_view path);

// Whether the path may be written into one of the program's text or JSON files: valid
// UTF-8 without tab, line feed or carriage return. Other paths are kept for the run only.
bool storable(std::string_view path);

}  // namespace cratel::PathKey
