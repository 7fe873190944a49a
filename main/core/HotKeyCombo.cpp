/*
 * Writes a shortcut as text for people and as JSON for the settings, and reads that JSON back
 * under strict checks. Both text forms go through one function, which fixes the modifier order and
 * the key names. Reading yields a whole shortcut or nothing, so a caller can put its default in
 * place of damaged data.
 */
#include "main/core/HotKeyCombo.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace cratel {

using nlohmann::json;

HotKeyCombo HotKeyCombo::defaultCombo() { return HotKeyCombo(49, option, "Space", false, false); }

namespace {

// Stored key names from the original symbol set, as Linux desktops name those keys. Return,
// Tab and the arrows keep their symbols: they read the same on every keyboard.
std::string_view linuxKeyName(std::string_view key) {
    // Only a whole match is replaced. Any other key comes back as the caller's own view, so the
    // result must be used while that text is alive.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"⌫", "Backspace"}, {"⌦", "Delete"},   {"⎋", "Esc"},        {"↖", "Home"},
        {"↘", "End"},       {"⇞", "Page Up"},  {"⇟", "Page Down"},
    };
    for (const auto& [symbol, name] : names)
        if (key == symbol) return name;
    return key;
}

}  // namespace

std::string HotKeyCombo::keys(uint32_t modifiers, std::string_view key) {
    // The order of this table is the order in the text, whatever the bit values: shift | control
    // with "K" gives "Ctrl+Shift+K".
    static constexpr std::pair<uint32_t, std::string_view> order[] = {
        {command, "Super"}, {control, "Ctrl"}, {option, "Alt"}, {shift, "Shift"}};
    std::string text;
    for (const auto& [bit, name] : order) {
        if (!(modifiers & bit)) continue;
        if (!text.empty()) text += '+';
        text += name;
    }
    // Leaving before the separator keeps modifiers alone from ending in "+".
    if (key.empty()) return text;
    if (!text.empty()) text += '+';
    return text.append(linuxKeyName(key));
}

std::string HotKeyCombo::display() const {
    const std::string held = keys(modifiers, {});
    // Without the empty check, a double tap with no known modifier would read as a bare comma.
    // This test comes first, so doubleTap wins when both flags are set.
    if (doubleTap) return held.empty() ? held : held + ", " + held;
    if (modifiersOnly) return held;
    return keys(modifiers, keyName);
}

uint64_t HotKeyCombo::modifierFlags() const {
    // Translates between two bit layouts one modifier at a time; bits other than these four are
    // dropped.
    uint64_t flags = 0;
    if (modifiers & control) flags |= controlFlag;
    if (modifiers & option) flags |= optionFlag;
    if (modifiers & shift) flags |= shiftFlag;
    if (modifiers & command) flags |= commandFlag;
    return flags;
}

std::string HotKeyCombo::toJson() const {
    const json j = {{"keyCode", keyCode},     {"carbonModifiers", modifiers}, {"keyName", keyName},
                    {"doubleTap", doubleTap}, {"modifiersOnly", modifiersOnly}};
    // The replace handler puts a substitute character for invalid UTF-8 in the key name, where the
    // default handler would throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {
std::optional<uint32_t> wholeU32(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        return v <= 0xFFFFFFFFull ? std::optional<uint32_t>(static_cast<uint32_t>(v)) : std::nullopt;
    }
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        return (v >= 0 && v <= 0xFFFFFFFFll) ? std::optional<uint32_t>(static_cast<uint32_t>(v)) : std::nullopt;
    }
    const double d = it->get<double>();
    // The range test must precede the cast, since converting a double that does not fit is
    // undefined. The round trip then rejects fractions: 49.0 gives 49, while 49.5 comes back as 49
    // and fails.
    if (d >= 0 && d <= 4294967295.0 && static_cast<double>(static_cast<uint64_t>(d)) == d) return static_cast<uint32_t>(d);
    return std::nullopt;
}

// Missing or null reads as false; any other type fails.
std::optional<bool> optionalFlag(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return false;
    if (!it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}
}  // namespace

std::optional<HotKeyCombo> HotKeyCombo::fromJson(const std::string& bytes) {
    // The false turns exceptions off: malformed text gives a discarded value, which the next line
    // catches.
    const json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto keyCode = wholeU32(j, "keyCode");
    const auto modifiers = wholeU32(j, "carbonModifiers");
    auto name = j.find("keyName");
    const auto doubleTap = optionalFlag(j, "doubleTap");
    const auto modifiersOnly = optionalFlag(j, "modifiersOnly");
    // All checks stand before the first dereference of an optional or of the name iterator.
    if (!keyCode || !modifiers || name == j.end() || !name->is_string() || !doubleTap || !modifiersOnly) {
        return std::nullopt;
    }
    return HotKeyCombo(*keyCode, *modifiers, name->get<std::string>(), *doubleTap, *modifiersOnly);
}

}  // namespace cratel
