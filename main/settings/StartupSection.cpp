/*
 * Offers a switch for opening at login and makes it follow the real state instead of the click. A
 * click goes through use(), which attempts the change, and then refreshLogin(), which reads the
 * state back and hands it to showState(). The members on_ and loginError_ carry the result between
 * these steps, and only showState() writes them to the widgets.
 */
#include "main/settings/StartupSection.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalBlocker>

#include "main/core/L.h"
#include "main/settings/SettingsText.h"
#include "main/ui/RowToggle.h"

namespace cratel {

using namespace SettingsText;

StartupSection::StartupSection(GeneralControls controls, QWidget* parent)
    : SectionBox(q(L("Startup")), parent), controls_(std::move(controls)) {
    toggle_ = new RowToggle(q(L("Open Cratel when I log in")));
    toggle_->setObjectName("openAtLogin");
    connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) { use(on); });
    addRow(toggle_);
    onNote_ = text(L("On. Cratel opens in the tray when you log in, without a window."), Style::callout, Tone::secondary);
    addRow(onNote_);
    applicationsNote_ = text(L("Works best when Cratel is in your Applications folder."), Style::callout, Tone::secondary);
    addRow(applicationsNote_);
    errorLine_ = text({}, Style::callout, Tone::orange);
    addRow(errorLine_);
    // The desktop's own list of startup programs can change the entry meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshLogin();
    });
    // Shows the defaults, off and without an error; the login item is first read when the section
    // is shown or the application becomes active.
    showState();
}

void StartupSection::refreshLogin() {
    // A missing loginState control, or a state other than on, counts as off.
    on_ = controls_.loginState && controls_.loginState() == LoginItem::State::on;
    // A write that failed at start shows here too, not only one the switch just made.
    if (controls_.loginError) loginError_ = controls_.loginError().value_or("");
    showState();
}

void StartupSection::showEvent(QShowEvent* event) {
    SectionBox::showEvent(event);
    refreshLogin();
}

void StartupSection::use(bool on) {
    std::optional<std::string> error;
    if (controls_.setLogin) error = controls_.setLogin(on);
    // The error is stored before the state is read back. If a loginError control exists,
    // refreshLogin() replaces this value with that control's answer; otherwise it stays. A change
    // that did not take effect turns the switch back.
    loginError_ = error.value_or("");
    refreshLogin();
}

void StartupSection::showState() {
    {
        // Without the blocker, setChecked() would emit toggled and run use(), so merely showing
        // the state would try to change the login item.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(on_);
    }
    onNote_->setVisible(on_);
    applicationsNote_->setVisible(!on_);
    errorLine_->setText(q(loginError_));
    errorLine_->setVisible(!loginError_.empty());
}

}  // namespace cratel
