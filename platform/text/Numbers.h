#pragma once
// Locale-independent number formatting and parsing: the user interface sets a locale,
// and "128.5" must never turn into "128,5" in a file or a search key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cratel::text {

std::string formatInt(int64_t value);
// Fixed notation with `decimals` digits after the point.
std::string formatFixed(double value, int decimals);
// Shortest text that reads back as the same double.
std::string formatShortest(double value);

// The whole text must be the number (no spaces, no trailing characters).
std::optional<int64_t> parseInt(std::string_view text);
std::optional<uint64_t> parseUInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

}  // namespace cratel::text
