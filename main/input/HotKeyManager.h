#pragma once
// Makes the stored global shortcut work whichever program is in front. A key combination is
// grabbed on the X server; a double tap of one modifier and a chord of modifiers let go together
// are recognised from the session's raw key events. When the shortcut fires, `handler` runs:
// on a later turn of the main queue for a key combination, at once for a modifier tap.
// Main thread only.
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

class HotKeyManager {
public:
    // The program's manager, on the X11 keyboard layer; created on first use, kept for the run.
    static HotKeyManager& shared();
    HotKeyManager(x11::KeyGrabber& grabber, x11::RawKeyEvents& rawEvents);
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    // The X server refused the last key combination (another program holds it), or it cannot
    // be grabbed here (no X server, a Wayland session, no such key).
    Published<bool> registrationFailed{false};
    // The raw key events for the last double-tap or modifier-only shortcut cannot be had (no
    // X server, a Wayland session, no XInput 2.1); they are tried again every 2 seconds.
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
    // Event flags to Carbon modifier bits; flags other than the four modifiers are ignored.
    static uint32_t carbonModifiers(uint64_t flags);
    // The text shown for a key: its special name, else its characters upper-cased, else "#code".
    static std::string keyName(uint32_t keyCode, std::string_view charactersIgnoringModifiers);
    static bool isFunctionKey(int64_t keyCode);  // F1 to F20
    static const std::map<int64_t, std::string>& specialKeyNames();

private:
    bool installTap();
    void stopRetry();
    void onModifiersChanged(uint64_t flags);

    x11::KeyGrabber& grabber_;
    x11::RawKeyEvents& raw_;
    std::optional<HotKeyCombo> current_;
    bool grabbed_ = false;
    bool tapInstalled_ = false;
    x11::Missing missing_ = x11::Missing::nothing;
    ModifierTapTracker tracker_{HotKeyCombo::optionFlag, 2};
    dispatch::RepeatingTimer retry_;
    // Deferred calls hold this weakly and do nothing once the manager is gone.
    std::shared_ptr<HotKeyManager*> self_;
};

}  // namespace cratel
