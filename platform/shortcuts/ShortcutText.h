#pragma once
// A key combination written the way a desktop keeps its own shortcuts. The
// modifiers are the stored modifier bits (command = Super, option = Alt, control
// = Ctrl, shift = Shift); the key is the X key symbol name it types without
// modifiers ("space", "k", "F13").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cratel::shortcuts {

struct KeyCombination {
    uint32_t modifiers = 0;
    std::string keySymbol;
};

// "CTRL+ALT+space": the freedesktop shortcut text the GlobalShortcuts portal
// takes as the preferred trigger.
std::string portalTrigger(const KeyCombination& combination);
// "<Primary><Alt>space": GTK's accelerator text, the form GNOME keeps its
// keyboard shortcuts in.
std::string gtkAccelerator(const KeyCombination& combination);

// The command line a desktop runs for a shortcut, each word in single quotes as
// GLib's shell parser reads them; none when a word is not UTF-8 or holds a
// control character (the desktop's settings hold text only) or a percent sign
// (a desktop may expand it as a launcher's field code).
std::optional<std::string> commandLine(const std::vector<std::string>& words);

}  // namespace cratel::shortcuts
