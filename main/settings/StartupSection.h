#pragma once
// The "Startup" section of the General tab: opening at login. The switch shows what the login
// item really is, read again when the section is shown, whenever the application becomes
// active and after every use of the switch; below it the note or warning for that state, and
// the desktop's own words when the last change failed.
#include <string>

#include "main/settings/SectionBox.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QPushButton;

namespace cratel {

class RowToggle;

class StartupSection : public SectionBox {
public:
    explicit StartupSection(GeneralControls controls, QWidget* parent = nullptr);

    // 0 off and not asked for, 1 on, 2 blocked (off although asked for, or awaiting
    // approval), 3 not run from an Applications folder.
    struct Login {
        bool on = false;
        int state = 0;
    };
    static Login derive(LoginItem::State state, bool wanted);

    // Reads the login item again.
    void refreshLogin();

    const Login& login() const { return login_; }
    const std::string& loginError() const { return loginError_; }
    RowToggle* toggle() const { return toggle_; }
    QLabel* onNote() const { return onNote_; }
    QLabel* blockedWarning() const { return blocked_; }
    QPushButton* loginItemsButton() const { return loginItems_; }
    QLabel* notInApplicationsWarning() const { return notInApplications_; }
    QPushButton* showProgramButton() const { return showProgram_; }
    QLabel* applicationsNote() const { return applicationsNote_; }
    QLabel* errorLine() const { return errorLine_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void use(bool on);
    void showState();

    GeneralControls controls_;
    Login login_;
    std::string loginError_;
    RowToggle* toggle_;
    QLabel* onNote_;
    QLabel* blocked_;
    QPushButton* loginItems_;
    QLabel* notInApplications_;
    QPushButton* showProgram_;
    QLabel* applicationsNote_;
    QLabel* errorLine_;
};

}  // namespace cratel
