#include "main/settings/StartupSection.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "main/core/L.h"
#include "main/settings/SettingsText.h"
#include "main/ui/RowToggle.h"

namespace cratel {

using namespace SettingsText;

StartupSection::Login StartupSection::derive(LoginItem::State state, bool wanted) {
    using State = LoginItem::State;
    Login login;
    login.on = wanted || state == State::on;
    switch (state) {
        case State::on: login.state = 1; break;
        case State::off: login.state = wanted ? 2 : 0; break;
        case State::needsApproval: login.state = 2; break;
        case State::notInApplications: login.state = 3; break;
    }
    return login;
}

StartupSection::StartupSection(GeneralControls controls, QWidget* parent)
    : SectionBox(q(L("Startup")), parent), controls_(std::move(controls)) {
    toggle_ = new RowToggle(q(L("Open Cratel when I log in")));
    toggle_->setObjectName("openAtLogin");
    connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) { use(on); });
    addRow(toggle_);
    onNote_ = text(L("On. Cratel opens in the menu bar when you log in, without a window."), Style::callout, Tone::secondary);
    addRow(onNote_);
    blocked_ = text(L("macOS is blocking it. In System Settings › General › Login Items, turn on Cratel under \"Allow in "
                      "the Background\" or add it under \"Open at Login\"."),
                    Style::callout, Tone::orange);
    addRow(blocked_);
    loginItems_ = new QPushButton(q(L("Open Login Items…")));
    connect(loginItems_, &QPushButton::clicked, this, [this] {
        if (controls_.openLoginItems) controls_.openLoginItems();
    });
    addRow(loginItems_, true);
    notInApplications_ = text(L("Cratel is not running from the Applications folder, so macOS can't open it at login. Drag "
                                "Cratel into Applications, open it from there, and it turns on by itself."),
                              Style::callout, Tone::orange);
    addRow(notInApplications_);
    showProgram_ = new QPushButton(q(L("Show in Finder")));
    connect(showProgram_, &QPushButton::clicked, this, [this] {
        if (controls_.showProgram) controls_.showProgram();
    });
    addRow(showProgram_, true);
    applicationsNote_ = text(L("Works best when Cratel is in your Applications folder."), Style::callout, Tone::secondary);
    addRow(applicationsNote_);
    errorLine_ = text({}, Style::callout, Tone::orange);
    addRow(errorLine_);
    // Coming back from the desktop's own settings is the usual way the state changes.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshLogin();
    });
    showState();
}

void StartupSection::refreshLogin() {
    const LoginItem::State state = controls_.loginState ? controls_.loginState() : LoginItem::State::off;
    login_ = derive(state, controls_.loginWanted && controls_.loginWanted());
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
    loginError_ = error.value_or("");
    refreshLogin();
}

void StartupSection::showState() {
    {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(login_.on);
    }
    onNote_->setVisible(login_.on && login_.state == 1);
    blocked_->setVisible(login_.on && login_.state == 2);
    loginItems_->setVisible(login_.on && login_.state == 2);
    notInApplications_->setVisible(login_.on && login_.state == 3);
    showProgram_->setVisible(login_.on && login_.state == 3);
    applicationsNote_->setVisible(!login_.on);
    errorLine_->setText(q(L("macOS said: %@", loginError_)));
    errorLine_->setVisible(!loginError_.empty());
}

}  // namespace cratel
