#pragma once
// Trims whole code points from both ends of UTF-8 text.
#include <string_view>

#include "platform/text/Codecs.h"

namespace cratel::text {

// The middle of `s` without the leading and trailing code points that `drop` accepts.
template <typename Drop>
std::string_view trimScalars(std::string_view s, Drop&& drop) {
    size_t start = 0;
    while (start < s.size()) {
        size_t p = start;
        if (!drop(nextUtf8(s, p))) break;
        start = p;
    }
    size_t end = s.size();
    while (end > start) {
        size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
        size_t p = back;
        if (!drop(nextUtf8(s, p))) break;
        end = back;
    }
    return s.substr(start, end - start);
}

}  // namespace cratel::text
