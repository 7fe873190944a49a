#pragma once
// Modifier values of key combinations, shared by the keyboard layers and the stored shortcut:
// the bits a stored combination keeps (option 0x800) and the event flags of held modifiers.
// Both keep the original scheme's numbers, so a stored shortcut reads the same everywhere.
#include <cstdint>

namespace cratel::keys {

inline constexpr uint32_t command = 0x100;
inline constexpr uint32_t shift = 0x200;
inline constexpr uint32_t option = 0x800;
inline constexpr uint32_t control = 0x1000;

inline constexpr uint64_t controlFlag = 0x40000;
inline constexpr uint64_t optionFlag = 0x80000;
inline constexpr uint64_t shiftFlag = 0x20000;
inline constexpr uint64_t commandFlag = 0x100000;

}  // namespace cratel::keys
