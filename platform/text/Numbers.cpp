#include "platform/text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cratel::text {

std::string formatInt(int64_t value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

std::string formatFixed(double value, int decimals) {
    // Room for the 309 digits of the largest double, a sign, a point and the decimals;
    // infinity and NaN come out as the C library writes them ("inf", "-nan").
    std::string out(312 + static_cast<size_t>(std::max(decimals, 0)), '\0');
    auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

template <typename T>
static std::optional<T> parseWhole(std::string_view text) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInt(std::string_view text) { return parseWhole<int64_t>(text); }
std::optional<uint64_t> parseUInt(std::string_view text) { return parseWhole<uint64_t>(text); }
std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }

}  // namespace cratel::text
