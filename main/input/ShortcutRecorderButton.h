#pragma once
// The push button with which the user sets the global shortcut: it shows the current shortcut;
// a click starts recording and the next gesture on the keyboard becomes the new shortcut.
// While it records, the global shortcut is paused so that pressing the current one neither
// opens nor closes the search panel, and every key of the application comes here first.
// A second click, Escape, or the button leaving its window (closed, or taken out of it)
// cancels the recording and resumes the previous shortcut.
#include <QPushButton>
#include <functional>
#include <optional>
#include <map>
#include <string>

#include "main/core/HotKeyCombo.h"
#include "main/input/ShortcutRecording.h"
#include "platform/x11/Keymap.h"

class QKeyEvent;

namespace cratel {

class HotKeyManager;

class ShortcutRecorderButton final : public QPushButton {
    Q_OBJECT
public:
    // `manager`: the one whose shortcut is paused while recording; none: nothing is paused.
    explicit ShortcutRecorderButton(QWidget* parent = nullptr, HotKeyManager* manager = nullptr);
    ~ShortcutRecorderButton() override;

    const HotKeyCombo& combo() const { return combo_; }
    void setCombo(const HotKeyCombo& combo);
    bool recording() const { return recording_; }

    // A newly recorded shortcut.
    std::function<void(const HotKeyCombo&)> onChange;
    // An error text for the owner to show, or none to clear it.
    std::function<void(const std::optional<std::string>&)> onError;

    QSize sizeHint() const override { return {220, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Title and colour from the state; call it when the interface language changed.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void clicked();
    // `keys`: the title is shortcut symbols and key names, not words.
    void showTitle(const QString& title, bool keys);
    void start();
    void stop(const std::optional<HotKeyCombo>& recorded);
    uint64_t roleOf(const QKeyEvent& key) const;  // 0 for keys other than the four modifiers
    void modifierKey(const QKeyEvent& key);
    void otherKey(const QKeyEvent& key);
    void apply(ShortcutRecording::Step step);

    HotKeyManager* manager_;
    HotKeyCombo combo_ = HotKeyCombo::defaultCombo();
    bool recording_ = false;
    std::optional<ShortcutRecording> session_;
    x11::Keymap keymap_;
    std::map<uint32_t, uint64_t> heldKeys_;  // modifier keys down (by native key code) and their roles
};

}  // namespace cratel
