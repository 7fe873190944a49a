#pragma once
// Byte-level text conversions to and from UTF-8. Decoders never throw; invalid input
// either fails (optional) or is replaced with U+FFFD, as each function says.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cratel::text {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// A copy of `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string lossyUtf8(std::string_view bytes);

// Appends the UTF-8 encoding of one scalar value; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);
// Decodes one scalar at `pos` and advances it; ill-formed input yields U+FFFD and skips one byte.
char32_t nextUtf8(std::string_view bytes, size_t& pos);

enum class Utf16Order { LittleEndian, BigEndian };
// UTF-16 in the given order; unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes, Utf16Order order);
// UTF-16 led by a byte-order mark (which is removed); without one, `fallback` order applies.
std::string utf16WithBomToUtf8(std::string_view bytes, Utf16Order fallback = Utf16Order::LittleEndian);
// Fails when the UTF-8 input is not valid.
std::optional<std::string> utf8ToUtf16(std::string_view utf8, Utf16Order order);

// ISO 8859-1: every byte is the code point of the same value.
std::string latin1ToUtf8(std::string_view bytes);
// Fails for code points above U+00FF or invalid UTF-8.
std::optional<std::string> utf8ToLatin1(std::string_view utf8);

// Windows-1255 (Hebrew). Decoding fails on the positions the code page leaves undefined;
// encoding fails on any character outside it (no substitution).
std::optional<std::string> windows1255ToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToWindows1255(std::string_view utf8);

}  // namespace cratel::text
