#pragma once
// GNOME's custom keyboard shortcuts (Settings ▸ Keyboard ▸ Custom Shortcuts),
// kept by GSettings as the media-keys plugin reads them: the list
// "custom-keybindings" of org.gnome.settings-daemon.plugins.media-keys names
// one settings path per shortcut, each with "name", "command" and "binding".
// GNOME reads the list again as soon as it changes.
#include "platform/shortcuts/CustomShortcuts.h"

namespace cratel::shortcuts {

class GnomeCustomShortcuts final : public CustomShortcuts {
public:
    // Available on a GNOME desktop (XDG_CURRENT_DESKTOP names it) whose settings
    // schemas are installed and whose settings are stored (not GSettings' memory
    // stand-in).
    bool available() const override;
    bool put(const Entry& entry) override;
    std::optional<Entry> find(const std::string& command) const override;

    static bool isGnomeDesktop();
};

}  // namespace cratel::shortcuts
