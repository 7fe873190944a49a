#pragma once
// Release versions as the update feed and the build write them: dot-separated whole numbers
// ("1.2", "1.10.3"). Missing trailing parts count as 0, so "1.2" and "1.2.0" are the same.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cratel::update {

class VersionNumber {
public:
    // Nothing for anything but 1 to 8 parts of 1 to 9 digits each.
    static std::optional<VersionNumber> parse(std::string_view text);

    std::strong_ordering operator<=>(const VersionNumber& other) const;
    bool operator==(const VersionNumber& other) const { return (*this <=> other) == 0; }

private:
    std::vector<uint32_t> parts_;
};

}  // namespace cratel::update
