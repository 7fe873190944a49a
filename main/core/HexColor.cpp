#include "main/core/HexColor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cratel {

namespace {
// lround rounds halves away from zero, as the setting's writer always has.
int byteOf(double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0)); }
}  // namespace

std::optional<HexColor> HexColor::fromHex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    // Unsigned hexadecimal: digits only, no sign, prefix or spaces.
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 1, end, value, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return HexColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

std::string HexColor::hexString() const {
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
    return out;
}

}  // namespace cratel
