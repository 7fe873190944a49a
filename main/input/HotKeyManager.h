#pragma once
// Makes the stored global shortcut work whichever program is in front. A key combination is
// grabbed on the X server; a double tap of one modifier and a chord of modifiers let go together
// are recognised from the session's raw key events. When the shortcut fires, `handler` runs:
// on a later turn of the main queue for a key combination, at once for a modifier tap.
// In a Wayland session X programs alone reach the grab and the raw events (a DJ program under
// Wine among them); where the desktop offers global shortcuts of its own, a key combination is
// asked of it as well, and its presses run the same handler. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/core/HotKeyCombo.h"
#include "main/input/ModifierTapTracker.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/observable/Published.h"
#include "platform/x11/Missing.h"

namespace cratel {

namespace x11 {
class KeyGrabber;
class RawKeyEvents;
}  // namespace x11
namespace shortcuts {
class GlobalShortcuts;
}  // namespace shortcuts

class HotKeyManager {
public:
    // The program's manager, on the X11 keyboard layer; created on first use, kept for the run.
    HotKeyManager(x11::KeyGrabber& grabber, x11::RawKeyEvents& rawEvents);
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    // The X server refused the last key combination (another program holds it), or it cannot
    // be grabbed here (no X server, no such key).
    Published<bool> registrationFailed{false};
    // The raw key events for the last double-tap or modifier-only shortcut cannot be had (no
    // X server, no XInput 2.1); they are tried again every 2 seconds.
    Published<bool> needsInputMonitoring{false};
    std::function<void()> handler;

    // Installs the shortcut in place of whatever was installed; true when it works now.
    bool registerCombo(const HotKeyCombo& combo);
    // Removes the grab, the raw events and the retry; keeps current() and both flags.
    void unregister();
    void pause() { unregister(); }
    // Registers current() again; nothing before the first registerCombo.
    void resume();
    const std::optional<HotKeyCombo>& current() const { return current_; }
    // The shortcut works now: neither flag is set.
    bool working() const { return !registrationFailed.get() && !needsInputMonitoring.get(); }
    // What this session lacks for the last shortcut; nothing when it works or another
    // program took its key combination.
    x11::Missing missing() const { return missing_; }

    // The desktop's own global shortcuts (the GlobalShortcuts portal of a Wayland session),
    // kept for the manager's life; null for none. Key combinations are asked of it from now on.
    void useDesktopShortcuts(shortcuts::GlobalShortcuts* desktop);
    shortcuts::GlobalShortcuts* desktopShortcuts() const { return desktop_; }
    // The X key symbol name of a stored key ("space"), as desktops write shortcuts.
    std::optional<std::string> keySymbol(uint32_t keyCode) const;
    // Event flags to stored modifier bits; flags other than the four modifiers are ignored.
    static uint32_t modifierBits(uint64_t flags);
    // The text shown for a key: its special name, else its characters upper-cased, else "#code".
    static std::string keyName(uint32_t keyCode, std::string_view charactersIgnoringModifiers);
    static bool isFunctionKey(int64_t keyCode);  // F1 to F20
    static const std::map<int64_t, std::string>& specialKeyNames();

private:
    bool installTap();
    void stopRetry();
    void onModifiersChanged(uint64_t flags);
    void askDesktop();

    x11::KeyGrabber& grabber_;
    x11::RawKeyEvents& raw_;
    std::optional<HotKeyCombo> current_;
    bool grabbed_ = false;
    bool tapInstalled_ = false;
    shortcuts::GlobalShortcuts* desktop_ = nullptr;
    // What the desktop was last asked for; it is asked again only when that changes, since it
    // may ask the user each time.
    std::optional<std::string> desktopTrigger_;
    // Paused (while the recorder records): the desktop's presses do nothing.
    bool desktopMuted_ = false;
    x11::Missing missing_ = x11::Missing::nothing;
    ModifierTapTracker tracker_{HotKeyCombo::optionFlag, 2};
    dispatch::RepeatingTimer retry_;
    // Deferred calls hold this weakly and do nothing once the manager is gone.
    std::shared_ptr<HotKeyManager*> self_;
};

}  // namespace cratel
