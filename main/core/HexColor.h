#pragma once
// An opaque sRGB colour and its text form in the search-bar colour setting: "#" and six
// hexadecimal digits, red, green and blue. Components are fractions from 0 to 1.
#include <optional>
#include <string>
#include <string_view>

namespace cratel {

struct HexColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // "#RRGGBB" in either case; anything else is not a colour.
    static std::optional<HexColor> fromHex(std::string_view text);
    // "#RRGGBB" in upper case; components outside 0 to 1 are clamped so the text stays valid.
    std::string hexString() const;

    bool operator==(const HexColor&) const = default;
};

}  // namespace cratel
