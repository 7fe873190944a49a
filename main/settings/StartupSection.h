#pragma once
// The "Startup" section of the General tab: opening at login. The switch shows what the
// autostart entry on disk does, read again when the section is shown, whenever the
// application becomes active and after every use of the switch; below it the note for that
// state, and the entry's path with the system's words when the last change failed.
#include <string>

#include "main/settings/SectionBox.h"
#include "main/settings/SettingsServices.h"

class QLabel;

namespace cratel {

class RowToggle;

class StartupSection : public SectionBox {
public:
    explicit StartupSection(GeneralControls controls, QWidget* parent = nullptr);

    // Reads the login item again.
    void refreshLogin();

    bool loginOn() const { return on_; }
    const std::string& loginError() const { return loginError_; }
    RowToggle* toggle() const { return toggle_; }
    QLabel* onNote() const { return onNote_; }
    QLabel* applicationsNote() const { return applicationsNote_; }
    QLabel* errorLine() const { return errorLine_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void use(bool on);
    void showState();

    GeneralControls controls_;
    bool on_ = false;
    std::string loginError_;
    RowToggle* toggle_;
    QLabel* onNote_;
    QLabel* applicationsNote_;
    QLabel* errorLine_;
};

}  // namespace cratel
