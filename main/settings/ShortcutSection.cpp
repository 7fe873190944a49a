/*
 * Lets the user record or reset the program's shortcut and shows what is wrong with the current
 * one. The recorder and the reset button both write to prefs_.hotKey, and neither touches the
 * warnings directly. Changes to the preferences, the recorder's error and the hot key manager's
 * two states all go to redraw_, which runs refresh(). That method works out both warning rows
 * again from the current state.
 */
#include "main/settings/ShortcutSection.h"

#include <QLabel>
#include <QPushButton>

#include "main/core/L.h"
#include "main/input/HotKeyManager.h"
#include "main/input/InputProblems.h"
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
    reset_ = new QPushButton(q(L("Reset to %@", HotKeyCombo::defaultCombo().display())));
    reset_->setObjectName("resetShortcut");
    connect(reset_, &QPushButton::clicked, this, [this] { prefs_.hotKey = HotKeyCombo::defaultCombo(); });
    addRowOf({recorder_, reset_}, 12);
    using K = HotKeyCombo;
    addRow(text(L("Click the button, then press the keys you want (for example %@, %@ or %@), tap one modifier key twice "
                  "quickly (%@ or %@), or press modifier keys together and let go (%@). Press the same shortcut again to "
                  "close the search.",
                  K::keys(K::control, "Space"), K::keys(K::command | K::shift, "F"), K::keys(0, "F13"),
                  K(0, K::option, "", true, false).display(), K(0, K::command, "", true, false).display(),
                  K::keys(K::option | K::shift, "")),
                Style::callout, Tone::secondary));
    // Both warnings start empty; refresh() at the end of the constructor decides whether they
    // show.
    recorderWarning_ = warning({});
    addRow(recorderWarning_);
    problemWarning_ = warning({});
    problemWarning_->setObjectName("shortcutProblem");
    addRow(problemWarning_);
    desktop_ = new DesktopShortcutView(prefs_, hotkeys_, std::move(desktop));
    addRow(desktop_);

    // The parameter is generic because the value is ignored: one handler serves publishers of
    // different types, and refresh() reads the current values itself.
    auto request = [this](const auto&) { redraw_.request(); };
    subscriptions_.push_back(recorderError.subscribeChanges(request));
    subscriptions_.push_back(hotkeys_.registrationFailed.subscribeChanges(request));
    subscriptions_.push_back(hotkeys_.needsInputMonitoring.subscribeChanges(request));
    redraw_.observe(prefs_.objectWillChange);
    refresh();
}

void ShortcutSection::refresh() {
    const std::optional<std::string>& error = recorderError.get();
    // Without an error the text is cleared as well as hidden, so no old message remains in the
    // label.
    recorderWarning_->setText(q(error.value_or("")));
    recorderWarning_->setVisible(error.has_value());
    // This problem is not stored anywhere: it is derived anew from the manager's state and the
    // stored shortcut on each refresh, and an empty string means there is none.
    const std::string problem = InputProblems::shortcut(hotkeys_, prefs_.hotKey.get());
    problemWarning_->setText(q(problem));
    problemWarning_->setVisible(!problem.empty());
}

}  // namespace cratel
