#include "main/settings/ShortcutSection.h"

#include <QLabel>
#include <QPushButton>

#include "main/core/L.h"
#include "main/input/HotKeyManager.h"
#include "main/input/ShortcutRecorder.h"
#include "main/settings/DesktopShortcutView.h"
#include "main/settings/SettingsText.h"
#include "main/ui/IconLabel.h"

namespace cratel {

using namespace SettingsText;

ShortcutSection::ShortcutSection(Prefs& prefs, HotKeyManager& hotkeys, QWidget* parent,
                                 DesktopShortcutControls desktop)
    : SectionBox(q(L("Keyboard shortcut")), parent), prefs_(prefs), hotkeys_(hotkeys), redraw_(*this, [this] { refresh(); }) {
    recorder_ = new ShortcutRecorder(prefs_.hotKey, recorderError, prefs_.language, nullptr, &hotkeys_);
    reset_ = new QPushButton(q(L("Reset to ⌥Space")));
    reset_->setObjectName("resetShortcut");
    connect(reset_, &QPushButton::clicked, this, [this] { prefs_.hotKey = HotKeyCombo::defaultCombo(); });
    addRowOf({recorder_, reset_}, 12);
    addRow(text(L("Click the button, then press the keys you want (for example ⌃Space, ⌘⇧F or F13), tap one modifier "
                  "key twice quickly (⌥⌥, ⌘⌘), or press modifier keys together and let go (⌥⇧). Press the same shortcut "
                  "again to close the search."),
                Style::callout, Tone::secondary));
    recorderWarning_ = warning({});
    addRow(recorderWarning_);
    monitoringWarning_ = warning(L("A shortcut of modifier keys only needs permission: in System Settings ▸ Privacy & "
                                   "Security ▸ Input Monitoring, turn on Cratel."));
    addRow(monitoringWarning_);
    monitoringButton_ = new QPushButton(q(L("Open Input Monitoring…")));
    connect(monitoringButton_, &QPushButton::clicked, this, [] { HotKeyManager::openInputMonitoringSettings(); });
    addRow(monitoringButton_, true);
    takenWarning_ = warning({});
    addRow(takenWarning_);
    desktop_ = new DesktopShortcutView(prefs_, hotkeys_, std::move(desktop));
    addRow(desktop_);

    auto request = [this](const auto&) { redraw_.request(); };
    subscriptions_.push_back(recorderError.subscribeChanges(request));
    subscriptions_.push_back(hotkeys_.registrationFailed.subscribeChanges(request));
    subscriptions_.push_back(hotkeys_.needsInputMonitoring.subscribeChanges(request));
    redraw_.observe(prefs_.objectWillChange);
    refresh();
}

void ShortcutSection::refresh() {
    const std::optional<std::string>& error = recorderError.get();
    recorderWarning_->setText(q(error.value_or("")));
    recorderWarning_->setVisible(error.has_value());
    const HotKeyCombo& stored = prefs_.hotKey.get();
    const bool needsMonitoring = stored.usesModifierTap() && hotkeys_.needsInputMonitoring.get();
    monitoringWarning_->setVisible(needsMonitoring);
    monitoringButton_->setVisible(needsMonitoring);
    const bool taken = hotkeys_.registrationFailed.get();
    if (taken) {
        takenWarning_->setText(q(L("%@ is already taken by macOS or another app. If it is ⌘Space, turn off the Spotlight "
                                   "shortcut in System Settings ▸ Keyboard ▸ Keyboard Shortcuts ▸ Spotlight, then set it "
                                   "here again.",
                                   stored.display())));
    }
    takenWarning_->setVisible(taken);
}

}  // namespace cratel
