#pragma once
// The recorder button bound to a stored shortcut and to its owner's error text, in a frame of
// 220 × 32: a recorded shortcut is written to the setting, a stored one is shown while the
// button is not recording, and a change of the interface language translates the title again.
#include <QWidget>
#include <optional>
#include <string>

#include "main/core/HotKeyCombo.h"
#include "main/core/Prefs.h"
#include "platform/observable/Published.h"

namespace cratel {

class HotKeyManager;
class ShortcutRecorderButton;

class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(Setting<HotKeyCombo>& combo, Published<std::optional<std::string>>& error,
                     Setting<std::string>& language, QWidget* parent = nullptr, HotKeyManager* manager = nullptr);

    ShortcutRecorderButton& button() { return *button_; }

private:
    void update(const HotKeyCombo& bound);

    ShortcutRecorderButton* button_;
    Setting<HotKeyCombo>& combo_;
    Subscription comboChanges_;
};

}  // namespace cratel
