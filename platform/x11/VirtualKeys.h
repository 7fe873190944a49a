#pragma once
// The stored key codes of shortcuts keep the original virtual key codes (49 = Space, 40 = K),
// so a stored shortcut means the same physical key on every machine. They are matched to this
// keyboard's keys through XKB key names, which name physical positions ("SPCE", "AC08",
// "FK13") whatever the layout. Keys with no virtual code are stored as unmappedBase + X keycode.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cratel::x11 {

inline constexpr uint32_t unmappedBase = 0x10000;

// The virtual key code of the key at an XKB position, if it has one.
std::optional<uint32_t> virtualKeyCodeForName(std::string_view xkbName);
// The XKB position of a virtual key code, if the code names a key.
std::optional<std::string_view> nameForVirtualKeyCode(uint32_t code);

}  // namespace cratel::x11
