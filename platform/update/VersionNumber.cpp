/*
 * Turns dotted version text into numeric parts and orders two versions part by part. parse accepts
 * the whole text or nothing, so a version it returns holds at least one part; comparing numbers
 * rather than characters puts 1.10 after 1.9.
 */
#include "platform/update/VersionNumber.h"

#include <algorithm>

namespace cratel::update {

namespace {
constexpr size_t maxParts = 8;
constexpr size_t maxDigits = 9;  // fits uint32_t
}  // namespace

std::optional<VersionNumber> VersionNumber::parse(std::string_view text) {
    VersionNumber v;
    size_t start = 0;
    for (;;) {
        // At the last part find gives npos, which min turns into the text's length, so dot ==
        // text.size() marks the end. "1." leaves an empty part after its dot and is refused.
        const size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        if (part.empty() || part.size() > maxDigits || v.parts_.size() == maxParts) return std::nullopt;
        uint32_t n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<uint32_t>(c - '0');
        }
        v.parts_.push_back(n);
        if (dot == text.size()) return v;
        start = dot + 1;
    }
}

std::strong_ordering VersionNumber::operator<=>(const VersionNumber& other) const {
    const size_t n = std::max(parts_.size(), other.parts_.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t a = i < parts_.size() ? parts_[i] : 0;
        const uint32_t b = i < other.parts_.size() ? other.parts_[i] : 0;
        if (a != b) return a <=> b;
    }
    return std::strong_ordering::equal;
}

}  // namespace cratel::update
