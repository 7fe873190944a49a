#pragma once
// The fixed table of the thirteen selectable audio formats. A row's position is its
// format number everywhere (tracks, counts, filters).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cratel {

struct AudioFormat {
    std::string id;
    std::string label;
    std::vector<std::string> exts;
    bool defaultOn;
    std::string note;
};

namespace Formats {

const std::vector<AudioFormat>& all();
// Lower-case extension (no dot) to format number.
const std::unordered_map<std::string, uint8_t>& extIndex();
// Looks up an extension that is already lower case.
std::optional<uint8_t> formatForExt(std::string_view lowerExt);
const std::set<std::string>& defaultEnabled();

inline constexpr size_t count = 13;

}  // namespace Formats
}  // namespace cratel
