/*
 * Turns the Mixxx library status into one line of text, an icon with a tone and, when a path is
 * known, that path below it. form() classifies the status, statusText() words it, and show()
 * rebuilds both labels inside holder_ from them. The status is fetched anew by refresh(), which
 * runs at construction, when the section is shown and when librariesChanged fires.
 */
#include "main/settings/MixxxSection.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "main/core/L.h"
#include "main/settings/ClearLayout.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/RekordboxTab.h"
#include "main/settings/SettingsText.h"
#include "main/settings/TildePath.h"
#include "main/ui/IconLabel.h"
#include "main/ui/Theme.h"

namespace cratel {

using namespace SettingsText;

namespace {

std::string count(int64_t tracks) { return QLocale().toString(qlonglong(tracks)).toStdString(); }

}  // namespace

MixxxSection::Form MixxxSection::form(const LibraryNames::MixxxStatus& status) {
    // With no path the track count decides: 0 gives notFound, while 350 tracks left from an
    // earlier read give gone. Because this test comes first, the unreadable flag matters just when
    // there is a path.
    if (status.path.empty()) return status.tracks > 0 ? Form::gone : Form::notFound;
    if (status.unreadable) return Form::unreadable;
    return status.read ? Form::found : Form::reading;
}

std::string MixxxSection::statusText(const LibraryNames::MixxxStatus& status) {
    switch (form(status)) {
        case Form::notFound: return L("Not found. Mixxx keeps its library in %@; Cratel reads it from there once it appears.", folder);
        case Form::gone: return L("Mixxx's library is no longer in %@. Cratel keeps the %@ tracks it read last.", folder, count(status.tracks));
        case Form::reading: return L("Reading Mixxx's library…");
        case Form::unreadable:
            // No read time means there is no earlier result to fall back on, so the text promises
            // no kept tracks.
            if (!status.read) return L("Couldn't read Mixxx's library. Cratel tries again when it changes.");
            return L("Couldn't read Mixxx's library just now. Cratel keeps the %@ tracks it read last and tries again.", count(status.tracks));
        case Form::found:
            return L("Found: %@ tracks · read %@", count(status.tracks), status.read ? RekordboxTab::shownDate(*status.read) : "");
    }
    return {};
}

MixxxSection::MixxxSection(SettingsServices services, QWidget* parent)
    : SectionBox(q(L("Your Mixxx library in Cratel")), parent), services_(std::move(services)) {
    addRow(text(L("Cratel reads the titles, comments, BPM and key from Mixxx's own library, with nothing to export. It only "
                  "reads it and never changes it."),
                Style::callout));
    holder_ = new QWidget;
    auto* layout = new QVBoxLayout(holder_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    addRow(holder_);
    addRow(text(L("When you change things in Mixxx, Cratel notices it within 20 seconds."), Style::caption, Tone::secondary));
    if (services_.librariesChanged) librariesChanged_ = services_.librariesChanged().connect([this] { refresh(); });
    refresh();
}

void MixxxSection::showEvent(QShowEvent* event) {
    SectionBox::showEvent(event);
    refresh();
}

// Without a mixxxStatus service a default status is shown, so the section still has a line.
void MixxxSection::refresh() { show(services_.mixxxStatus ? services_.mixxxStatus() : LibraryNames::MixxxStatus{}); }

void MixxxSection::show(const LibraryNames::MixxxStatus& status) {
    QLayout* layout = holder_->layout();
    clearLayout(*layout);
    shownForm_ = form(status);
    const std::string line = statusText(status);
    switch (shownForm_) {
        // The parameter named status hides the helper of the same name, hence the SettingsText::
        // qualifier.
        case Form::notFound: statusLabel_ = SettingsText::status(line, "circle.dashed", Tone::secondary); break;
        case Form::reading: statusLabel_ = SettingsText::status(line, "clock", Tone::secondary); break;
        case Form::gone:
        case Form::unreadable: statusLabel_ = warning(line); break;
        case Form::found: statusLabel_ = SettingsText::status(line, "checkmark.circle.fill", Tone::green); break;
    }
    layout->addWidget(statusLabel_);
    // Cleared before the early return, so pathLabel() gives null for a status without a path
    // instead of the label from an earlier one.
    pathLabel_ = nullptr;
    if (status.path.empty()) return;
    pathLabel_ = new ElidedLabel(q(shownPath(status.path)));
    setTextStyle(*pathLabel_, Style::caption);
    setTone(*pathLabel_, Tone::secondary);
    layout->addWidget(pathLabel_);
}

}  // namespace cratel
