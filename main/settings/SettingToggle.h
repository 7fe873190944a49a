#pragma once
// A settings switch bound to a Boolean setting: a click stores the new state at once, and
// sync() shows the stored one without storing it again.
#include "main/core/Prefs.h"
#include "main/ui/RowToggle.h"

namespace cratel {

class SettingToggle : public RowToggle {
public:
    SettingToggle(const QString& text, Setting<bool>& setting, QWidget* parent = nullptr);

    void sync();

private:
    Setting<bool>& setting_;
};

}  // namespace cratel
