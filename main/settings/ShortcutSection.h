#pragma once
// The "Keyboard shortcut" section of the General tab: the recorder bound to the stored
// shortcut with "Reset to Alt+Space", the help text, then the rows that say what is wrong, in
// this order: the recorder's own error, and why the stored shortcut does not work here (taken
// by another program, or what this session lacks, with what still works); last, in a Wayland
// session, how the shortcut reaches the program from anywhere.
#include <optional>
#include <string>

#include "main/core/Prefs.h"
#include "main/settings/Redraw.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsServices.h"
#include "platform/observable/Published.h"

class QPushButton;

namespace cratel {

class DesktopShortcutView;
class HotKeyManager;
class IconLabel;
class ShortcutRecorder;

class ShortcutSection : public SectionBox {
public:
    ShortcutSection(Prefs& prefs, HotKeyManager& hotkeys, QWidget* parent = nullptr,
                    DesktopShortcutControls desktop = {});

    void refresh();

    // The recorder's last error, which it writes itself.
    Published<std::optional<std::string>> recorderError{std::nullopt};

    ShortcutRecorder* recorder() const { return recorder_; }
    QPushButton* resetButton() const { return reset_; }
    IconLabel* recorderWarning() const { return recorderWarning_; }
    IconLabel* problemWarning() const { return problemWarning_; }
    DesktopShortcutView* desktopShortcut() const { return desktop_; }

private:
    Prefs& prefs_;
    HotKeyManager& hotkeys_;
    ShortcutRecorder* recorder_;
    QPushButton* reset_;
    IconLabel* recorderWarning_;
    IconLabel* problemWarning_;
    DesktopShortcutView* desktop_;
    std::vector<Subscription> subscriptions_;
    Redraw redraw_;
};

}  // namespace cratel
