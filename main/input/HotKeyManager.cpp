/*
 * Runs one handler from three sources: a key grab, raw modifier events and the desktop's
 * shortcuts. registerCombo() first tears down the previous shortcut, then takes either the raw
 * event path or the grab path, and askDesktop() keeps the desktop's binding in step with the
 * current combination. Deferred calls reach the manager through a weak pointer, while the raw
 * callbacks hold it directly and are cleared in the destructor.
 */
#include "main/input/HotKeyManager.h"

#include <QString>

#include "main/core/L.h"
#include "platform/dispatch/Queue.h"
#include "platform/shortcuts/GlobalShortcuts.h"
#include "platform/shortcuts/ShortcutText.h"
#include "platform/x11/KeyGrabber.h"
#include "platform/x11/RawKeyEvents.h"

namespace cratel {

namespace {
constexpr auto retryInterval = dispatch::seconds(2.0);
}

HotKeyManager::HotKeyManager(x11::KeyGrabber& grabber, x11::RawKeyEvents& rawEvents)
    : grabber_(grabber), raw_(rawEvents), self_(std::make_shared<HotKeyManager*>(this)) {
    // A queued call can outlive the manager: self_ dies with it, lock() then gives null and the
    // call does nothing.
    std::weak_ptr<HotKeyManager*> weak = self_;
    grabber_.onPressed = [weak] {
        dispatch::mainQueue().async([weak] {
            auto self = weak.lock();
            if (self && (*self)->handler) (*self)->handler();
        });
    };
    raw_.onModifiersChanged = [this](uint64_t flags) { onModifiersChanged(flags); };
    // An ordinary key press between modifier changes starts the tap recognition over.
    raw_.onKeyPress = [this] { tracker_.reset(); };
}

HotKeyManager::~HotKeyManager() {
    unregister();
    // The desktop object is used here, so it must outlive the manager or be replaced with null
    // beforehand.
    if (desktop_) desktop_->onActivated = nullptr;
    grabber_.onPressed = nullptr;
    raw_.onModifiersChanged = nullptr;
    raw_.onKeyPress = nullptr;
}

bool HotKeyManager::registerCombo(const HotKeyCombo& combo) {
    // Must come first: it releases the old grab or raw events while the flags still say which is
    // held. It leaves current_ alone, which resume() relies on, since it passes current_ itself as
    // the argument.
    unregister();
    current_ = combo;
    missing_ = x11::Missing::nothing;
    if (combo.usesModifierTap()) {
        // The flag tells of key grabs only, so a failure left by an earlier combination must not
        // make working() false for a tap.
        registrationFailed = false;
        askDesktop();
        // The tracker is replaced before the raw events start, so no half-finished tap of the old
        // shortcut carries over.
        tracker_ = ModifierTapTracker(combo.modifierFlags(), combo.doubleTap ? 2 : 1);
        if (installTap()) return true;
        std::weak_ptr<HotKeyManager*> weak = self_;
        // The first successful attempt ends the timer; unregister() ends it too, so a replaced
        // shortcut is not retried.
        retry_ = dispatch::RepeatingTimer(dispatch::mainQueue(), retryInterval, [weak] {
            if (auto self = weak.lock(); self && (*self)->installTap()) (*self)->stopRetry();
        });
        return false;
    }
    needsInputMonitoring = false;
    desktopMuted_ = false;
    askDesktop();
    const auto result = grabber_.grab(combo.keyCode, combo.modifiers);
    grabbed_ = result == x11::KeyGrabber::Result::grabbed;
    // A key held by another program leaves missing_ at nothing, which tells a refusal from a
    // session that cannot grab.
    if (result == x11::KeyGrabber::Result::unsupported) missing_ = grabber_.missing();
    registrationFailed = !grabbed_;
    return grabbed_;
}

void HotKeyManager::useDesktopShortcuts(shortcuts::GlobalShortcuts* desktop) {
    if (desktop_) desktop_->onActivated = nullptr;
    desktop_ = desktop;
    // Forgetting the last trigger makes askDesktop() bind again, since the new object has not been
    // asked for anything yet.
    desktopTrigger_.reset();
    if (!desktop_) return;
    std::weak_ptr<HotKeyManager*> weak = self_;
    desktop_->onActivated = [weak] {
        dispatch::mainQueue().async([weak] {
            auto self = weak.lock();
            // Muting is checked when the call runs, not when it is queued, so a press still
            // waiting when the shortcut is paused is dropped.
            if (self && !(*self)->desktopMuted_ && (*self)->handler) (*self)->handler();
        });
    };
    askDesktop();
}

std::optional<std::string> HotKeyManager::keySymbol(uint32_t keyCode) const { return grabber_.keySymbol(keyCode); }

// Only key combinations: a desktop's shortcuts have no double taps or modifier chords.
void HotKeyManager::askDesktop() {
    if (!desktop_ || !current_) return;
    const auto symbol = current_->usesModifierTap() ? std::nullopt : grabber_.keySymbol(current_->keyCode);
    // A modifier tap, or a key without a symbol, withdraws the earlier binding, which would
    // otherwise keep firing for the old combination.
    if (!symbol) {
        if (desktopTrigger_) desktop_->unbind();
        desktopTrigger_.reset();
        return;
    }
    const std::string trigger = shortcuts::portalTrigger({current_->modifiers, *symbol});
    // Pausing does not unbind, so resuming with the same combination ends here and the desktop is
    // not asked again.
    if (desktopTrigger_ == trigger) return;
    desktopTrigger_ = trigger;
    desktop_->bind(trigger, L("Open the Cratel search"));
}

bool HotKeyManager::installTap() {
    if (!raw_.start()) {
        missing_ = raw_.missing();
        needsInputMonitoring = true;
        return false;
    }
    // Set only after a successful start, so unregister() stops just what was started.
    tapInstalled_ = true;
    missing_ = x11::Missing::nothing;
    needsInputMonitoring = false;
    return true;
}

void HotKeyManager::stopRetry() { retry_.stop(); }

// Each step depends on what is held, so calling it twice in a row is harmless. The desktop's
// binding stays in place and is only muted.
void HotKeyManager::unregister() {
    if (grabbed_) grabber_.ungrab();
    grabbed_ = false;
    stopRetry();
    if (tapInstalled_) raw_.stop();
    tapInstalled_ = false;
    desktopMuted_ = true;
}

void HotKeyManager::resume() {
    if (current_) registerCombo(*current_);
}

void HotKeyManager::onModifiersChanged(uint64_t flags) {
    if (!tapInstalled_) return;
    // The tracker is fed before the handler is tested, so it follows the modifiers even while no
    // handler is set.
    if (tracker_.feed(flags, dispatch::mainQueue().clock().now()) && handler) handler();
}

uint32_t HotKeyManager::modifierBits(uint64_t flags) {
    uint32_t bits = 0;
    if (flags & HotKeyCombo::commandFlag) bits |= HotKeyCombo::command;
    if (flags & HotKeyCombo::shiftFlag) bits |= HotKeyCombo::shift;
    if (flags & HotKeyCombo::optionFlag) bits |= HotKeyCombo::option;
    if (flags & HotKeyCombo::controlFlag) bits |= HotKeyCombo::control;
    return bits;
}

const std::map<int64_t, std::string>& HotKeyManager::specialKeyNames() {
    static const std::map<int64_t, std::string> names{
        {49, "Space"}, {36, "↩"},   {48, "⇥"},   {51, "⌫"},   {117, "⌦"},  {53, "⎋"},   {123, "←"},
        {124, "→"},    {126, "↑"},  {125, "↓"},  {115, "↖"},  {119, "↘"},  {116, "⇞"},  {121, "⇟"},
        {122, "F1"},   {120, "F2"}, {99, "F3"},  {118, "F4"}, {96, "F5"},  {97, "F6"},  {98, "F7"},
        {100, "F8"},   {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
        {113, "F15"},  {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
    };
    return names;
}

bool HotKeyManager::isFunctionKey(int64_t keyCode) {
    const auto& names = specialKeyNames();
    auto it = names.find(keyCode);
    // Relies on the table: no name but those of function keys may start with "F". Code 122 gives
    // "F1" and true, 49 gives "Space" and false.
    return it != names.end() && it->second.starts_with("F");
}

std::string HotKeyManager::keyName(uint32_t keyCode, std::string_view charactersIgnoringModifiers) {
    const auto& names = specialKeyNames();
    if (auto it = names.find(keyCode); it != names.end()) return it->second;
    // Upper-casing goes through QString so that letters beyond ASCII work: "é" becomes "É". A key
    // outside the table with no characters, say code 200, shows as "#200".
    const QString characters = QString::fromUtf8(charactersIgnoringModifiers.data(),
                                                 static_cast<qsizetype>(charactersIgnoringModifiers.size()));
    if (!characters.isEmpty()) return characters.toUpper().toStdString();
    return "#" + std::to_string(keyCode);
}

}  // namespace cratel
