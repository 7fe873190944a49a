#pragma once
// The "Updates" section of the General tab: the offer to move into Applications while the
// program runs from elsewhere, the switches of the update checks, and "Check for Updates…"
// beside the version. Cratel only tells of new versions and never installs one, so the
// switch for automatic installs shows its value but cannot be used.
#include "main/settings/Redraw.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QPushButton;

namespace cratel {

class SettingToggle;
class Updater;

class UpdatesSection : public SectionBox {
public:
    UpdatesSection(Updater& updater, GeneralControls controls, QWidget* parent = nullptr);

    void refresh();

    QLabel* moveWarning() const { return moveWarning_; }
    QPushButton* moveButton() const { return moveButton_; }
    SettingToggle* checksToggle() const { return checks_; }
    SettingToggle* downloadsToggle() const { return downloads_; }
    QPushButton* checkButton() const { return checkButton_; }

private:
    Updater& updater_;
    GeneralControls controls_;
    QLabel* moveWarning_;
    QPushButton* moveButton_;
    SettingToggle* checks_;
    SettingToggle* downloads_;
    QPushButton* checkButton_;
    Redraw redraw_;
};

}  // namespace cratel
