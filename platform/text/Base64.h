#pragma once
// Standard Base64 (RFC 4648, with padding).
#include <optional>
#include <string>
#include <string_view>

namespace cratel::text {

std::string base64Encode(std::string_view bytes);
// Fails on characters outside the alphabet or a bad length; whitespace is not accepted.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace cratel::text
