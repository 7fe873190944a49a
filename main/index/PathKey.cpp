/*
 * Path comparison rests on one canonical string: the hash is taken over that form, so two
 * spellings that normalise to the same bytes hash alike.
 */
#include "main/index/PathKey.h"

#include <algorithm>
#include <functional>

#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel::PathKey {

namespace {
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
uint64_t hashBytes(std::string_view s) { return std::hash<std::string_view>{}(s); }
}  // namespace

std::string canonical(std::string_view path) {
    if (isAscii(path) || !text::isValidUtf8(path)) return std::string(path);
    return text::nfc(path);
}

uint64_t hash(std::string_view path) {
    // ASCII is already in NFC, so hashing the bytes in place gives the same result without
    // building a string.
    if (isAscii(path)) return hashBytes(path);
    return hashBytes(canonical(path));
}

bool storable(std::string_view path) {
    return path.find_first_of("\t\n\r") == std::string_view::npos && text::isValidUtf8(path);
}

}  // namespace cratel::PathKey
