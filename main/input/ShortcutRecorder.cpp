/*
 * Joins the recorder button to the setting in both directions. A recorded combination goes through
 * onChange into the setting, and the setting's change notice comes back to update(), which a
 * language change calls too.
 */
#include "main/input/ShortcutRecorder.h"

#include <QHBoxLayout>

#include "main/input/ShortcutRecorderButton.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

ShortcutRecorder::ShortcutRecorder(Setting<HotKeyCombo>& combo, Published<std::optional<std::string>>& error,
                                   Setting<std::string>& language, QWidget* parent, HotKeyManager* manager)
    : QWidget(parent), button_(new ShortcutRecorderButton(this, manager)), combo_(combo) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_, 0, Qt::AlignCenter);
    setFixedSize(220, 32);
    button_->setFixedSize(220, 32);
    button_->setCombo(combo.get());
    button_->onChange = [&combo](const HotKeyCombo& recorded) { combo = recorded; };
    button_->onError = [&error](const std::optional<std::string>& text) { error = text; };
    // Uses the value the notice carries: it is announced before it is stored, so combo_.get()
    // could still give the old one here.
    comboChanges_ = combo.subscribeChanges([this](const HotKeyCombo& bound) { update(bound); });
    ChangeDelivery::connect(language, *this, [this](const std::string&) { update(combo_.get()); });
}

void ShortcutRecorder::update(const HotKeyCombo& bound) {
    // A combination recorded here is already in the button when its own change comes back, so then
    // only refresh() runs.
    if (!button_->recording() && !(button_->combo() == bound)) button_->setCombo(bound);
    button_->refresh();
}

}  // namespace cratel
