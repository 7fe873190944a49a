#include "platform/shortcuts/ShortcutText.h"

#include <array>

#include "platform/keys/ModifierBits.h"
#include "platform/text/Codecs.h"

namespace cratel::shortcuts {

namespace {

// In the order both texts list them.
struct Modifier {
    uint32_t bit;
    const char* portal;
    const char* gtk;
};
constexpr std::array<Modifier, 4> modifiers{{
    {keys::control, "CTRL", "<Primary>"},
    {keys::option, "ALT", "<Alt>"},
    {keys::shift, "SHIFT", "<Shift>"},
    {keys::command, "LOGO", "<Super>"},
}};

}  // namespace

std::string portalTrigger(const KeyCombination& combination) {
    std::string text;
    for (const Modifier& m : modifiers)
        if (combination.modifiers & m.bit) text += std::string(m.portal) + "+";
    return text + combination.keySymbol;
}

std::string gtkAccelerator(const KeyCombination& combination) {
    std::string text;
    for (const Modifier& m : modifiers)
        if (combination.modifiers & m.bit) text += m.gtk;
    return text + combination.keySymbol;
}

std::optional<std::string> commandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!text::isValidUtf8(word)) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += '\'';
        for (char c : word) {
            // A desktop may read the line as a launcher's Exec, where "%" starts a
            // field code.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%') return std::nullopt;
            // A quote ends the quoted part, is written escaped, and a new quoted part
            // begins.
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        line += '\'';
    }
    return line;
}

}  // namespace cratel::shortcuts
