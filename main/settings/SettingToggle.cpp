/*
 * Writes a switch's new state to its setting and reads it back.
 */
#include "main/settings/SettingToggle.h"

#include <QSignalBlocker>

namespace cratel {

SettingToggle::SettingToggle(const QString& text, Setting<bool>& setting, QWidget* parent)
    : RowToggle(text, parent), setting_(setting) {
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { setting_ = on; });
    sync();
}

void SettingToggle::sync() {
    // With toggled() held back, setChecked() does not write to setting_.
    const QSignalBlocker quiet(this);
    setChecked(setting_.get());
}

}  // namespace cratel
