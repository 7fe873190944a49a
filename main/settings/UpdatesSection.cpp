/*
 * Shows the update switches, a button for checking at once, and an offer to move the program when
 * it runs from elsewhere. The updater holds the switch values, and its changes reach refresh()
 * through redraw_. refresh() also asks where the program is running, so that answer is renewed
 * only when the updater changes or someone calls it. The constructor ends with one call to set the
 * first state.
 */
#include "main/settings/UpdatesSection.h"

#include <QLabel>
#include <QPushButton>

#include "main/core/L.h"
#include "main/settings/SettingToggle.h"
#include "main/settings/SettingsText.h"
#include "main/settings/SettingsView.h"
#include "main/update/Updater.h"

namespace cratel {

using namespace SettingsText;

UpdatesSection::UpdatesSection(Updater& updater, GeneralControls controls, QWidget* parent)
    : SectionBox(q(L("Updates")), parent), updater_(updater), controls_(std::move(controls)), redraw_(*this, [this] { refresh(); }) {
    moveWarning_ = text(L("Cratel is running from outside the Applications folder. Cratel can move itself there and reopen."),
                        Style::callout, Tone::orange);
    addRow(moveWarning_);
    moveButton_ = new QPushButton(q(L("Move to Applications")));
    moveButton_->setObjectName("moveToApplications");
    connect(moveButton_, &QPushButton::clicked, this, [this] {
        // The control is optional; without it a click does nothing.
        if (controls_.moveToApplications) controls_.moveToApplications();
    });
    addRow(moveButton_, true);
    checks_ = new SettingToggle(q(L("Check for new versions automatically")), updater_.automaticallyChecks);
    checks_->setObjectName("automaticChecks");
    addRow(checks_);
    downloads_ = new SettingToggle(q(L("Download and install new versions automatically")), updater_.automaticallyDownloads);
    downloads_->setObjectName("automaticDownloads");
    downloads_->setEnabled(false);
    addRow(downloads_);
    checkButton_ = new QPushButton(q(L("Check for Updates…")));
    checkButton_->setObjectName("checkForUpdates");
    connect(checkButton_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    // The number comes from the same function as the view's footer, so the two cannot differ.
    addRowOf({checkButton_, text(L("Version %@", SettingsView::version()), Style::body, Tone::secondary, false)});
    redraw_.observe(updater_.objectWillChange);
    refresh();
}

void UpdatesSection::refresh() {
    // Without an inApplications control the location is unknown and counts as inside, so the
    // warning and its button stay hidden.
    const bool outside = controls_.inApplications && !controls_.inApplications();
    moveWarning_->setVisible(outside);
    moveButton_->setVisible(outside);
    // The switches are built on the updater's own settings, which can change elsewhere, so both
    // are brought into line here.
    checks_->sync();
    downloads_->sync();
}

}  // namespace cratel
