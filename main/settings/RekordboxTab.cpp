/*
 * Guides the user through connecting a rekordbox XML export and shows how far that has come. The
 * path lives in the prefs, while status_ is a copy of what the library service last reported;
 * form() combines the two with a check of the disk. refresh() redraws from that copy and does not
 * fetch it, so code that expects news calls readStatus() first. Choosing or disconnecting a file
 * asks for a library refresh and then rereads the status at several delays, besides listening to
 * librariesChanged.
 */
#include "main/core/HotKeyCombo.h"
#include "main/settings/RekordboxTab.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "main/core/L.h"
#include "main/settings/DeckPermissionView.h"
#include "main/settings/ClearLayout.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/MixxxSection.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsPage.h"
#include "main/settings/SettingsText.h"
#include "main/settings/TildePath.h"
#include "main/ui/IconLabel.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

using namespace SettingsText;

namespace {

// True for whatever stat() can reach, a folder included, and false as well when a parent folder
// may not be searched.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Formats with ICU, a medium date and a short time, in the locale Qt uses by default. ICU counts
// time in milliseconds since 1970 as a double, which is why the duration is converted below.
std::string RekordboxTab::shownDate(LibraryNames::Date date) {
    const icu::Locale locale(QLocale().name().toStdString().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    // ICU returns null when it can't create the format; the caller then gets an empty date within
    // its sentence.
    if (!format) return {};
    const double millis = double(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    icu::UnicodeString text;
    format->format(millis, text);
    std::string out;
    return text.toUTF8String(out);
}

namespace {

QLabel* accentText(const QString& text, QFont::Weight weight, int pixelSize) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    setTone(*label, Tone::purple);
    return label;
}

// A marker (a step number or a bullet) beside a text that wraps, their first lines level.
QWidget* markedLine(QLabel* marker, const std::string& line) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(marker, 0, Qt::AlignTop);
    layout->addWidget(text(line, Style::callout), 1, Qt::AlignTop);
    return row;
}

QWidget* step(int n, const std::string& line) {
    QLabel* number = accentText(QString::number(n), QFont::Bold, 12);
    // One width for the step numbers makes their texts start at the same place.
    number->setFixedWidth(14);
    number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return markedLine(number, line);
}

QWidget* feature(const std::string& line) { return markedLine(accentText(QStringLiteral("\u2022"), QFont::Normal, 12), line); }

}  // namespace

// The order of the tests matters. Any known tracks win, so 1200 tracks with the unreadable flag
// set still count as connected. With 0 tracks, a missing date means reading, and a date leads to
// unreadable or noTracks by the flag.
RekordboxTab::Form RekordboxTab::form(const std::string& exportPath, bool exists,
                                     const LibraryNames::RekordboxStatus& status) {
    if (exportPath.empty()) return Form::notConnected;
    if (!exists) return Form::missing;
    if (status.tracks >= 1) return Form::connected;
    if (!status.date) return Form::reading;
    return status.unreadable ? Form::unreadable : Form::noTracks;
}

std::string RekordboxTab::connectedText(const LibraryNames::RekordboxStatus& status) {
    const std::string count = QLocale().toString(qlonglong(status.tracks)).toStdString();
    return L("Connected: %@ tracks · exported %@", count, status.date ? shownDate(*status.date) : std::string());
}

// Gives the empty text when nothing is missing: 500 of 500 says nothing, 480 of 500 gives the
// "Only" line, and 0 of 500 the "None" line. An export with 0 tracks also ends at the first test.
std::string RekordboxTab::foundHereText(const LibraryNames::RekordboxStatus& status) {
    if (status.tracksHere >= status.tracks) return {};
    const std::string all = QLocale().toString(qlonglong(status.tracks)).toStdString();
    if (status.tracksHere <= 0) return L("None of its %@ tracks are on this computer.", all);
    return L("Only %@ of its %@ tracks are on this computer.", QLocale().toString(qlonglong(status.tracksHere)).toStdString(),
             all);
}

RekordboxTab::RekordboxTab(Prefs& prefs, SettingsServices services, QWidget* parent)
    : QWidget(parent), prefs_(prefs), services_(std::move(services)), redraw_(*this, [this] { refresh(); }) {
    // Read before the page is built, so the refresh() at the end of the constructor already has a
    // status to draw.
    if (services_.rekordboxStatus) status_ = services_.rekordboxStatus();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(true, 16);
    outer->addWidget(page);

    auto* library = new SectionBox(q(L("Your rekordbox library in Cratel")));
    library->addRow(text(L("rekordbox keeps the titles, comments, BPM and key you edit in its own library, not in the files. "
                           "To let Cratel search them and show them, export your collection from rekordbox once:"),
                         Style::callout));
    auto* steps = new QWidget;
    auto* stepStack = new QVBoxLayout(steps);
    stepStack->setContentsMargins(0, 0, 0, 0);
    stepStack->setSpacing(6);
    stepStack->addWidget(step(1, L("In rekordbox: File ▸ Export Collection in xml format.")));
    stepStack->addWidget(step(2, L("Save it in your Music folder, for example as rekordbox.xml.")));
    stepStack->addWidget(step(3, L("Here: click Choose XML File… and pick that file.")));
    library->addRow(steps);
    choose_ = new QPushButton(q(L("Choose XML File…")));
    connect(choose_, &QPushButton::clicked, this, [this] { choose(); });
    disconnect_ = new QPushButton(q(L("Disconnect")));
    connect(disconnect_, &QPushButton::clicked, this, [this] { disconnectExport(); });
    library->addRowOf({choose_, disconnect_}, 12);
    // Built once and kept in the layout; refresh() merely shows or hides it by wrongFile_.
    wrongWarning_ = warning(L("That file isn't a rekordbox collection export. In rekordbox use File ▸ Export Collection in "
                              "xml format."));
    library->addRow(wrongWarning_);
    // A fixed place in the section for the status widgets, which refresh() replaces as a whole.
    statusHolder_ = new QWidget;
    auto* holderLayout = new QVBoxLayout(statusHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(10);
    library->addRow(statusHolder_);
    library->addRow(text(L("When you change things in rekordbox, export again to the same file. Cratel notices it within "
                           "20 seconds."),
                         Style::caption, Tone::secondary));
    page->add(library);
    mixxx_ = new MixxxSection(services_);
    page->add(mixxx_);

    auto* works = new SectionBox(q(L("What works with rekordbox")));
    for (const std::string& line :
         {L("Searching your tracks by file name and the tags in the files: works right away."),
          L("Titles, artists, BPM and key you edited in rekordbox: after you connect the XML above."),
          L("Your rekordbox comments: type # and a word, like #wedding (after you connect the XML)."),
          L("Drag a result into rekordbox: works right away."),
          L("Load to a deck with %@ %@: show Cratel once where the decks are.", HotKeyCombo::keys(HotKeyCombo::shift, "←"),
            HotKeyCombo::keys(HotKeyCombo::shift, "→"))})
        works->addRow(feature(line));
    page->add(works);

    auto* decks = new SectionBox(q(L("Load to a deck")));
    deckPermission_ = new DeckPermissionView(services_.decks);
    decks->addRow(deckPermission_);
    decks->addRow(text(L("Open rekordbox in Performance mode, then click the button and click the left deck and then the "
                         "right deck. Cratel remembers it."),
                       Style::callout, Tone::secondary));
    decks->addRow(deckButtons(services_.decks));
    page->add(decks);

    if (services_.librariesChanged) {
        librariesChanged_ = services_.librariesChanged().connect([this] {
            // The new status has to be copied before the redraw, or the tab would draw the
            // previous one again.
            readStatus();
            refresh();
        });
    }
    // A change in the prefs leads to a redraw alone, with status_ as it was last read. It goes
    // through redraw_ and so comes on a later turn, after the new value is stored.
    redraw_.observe(prefs_.objectWillChange);
    refresh();
}

void RekordboxTab::readStatus() {
    // Without the service the status stays at what it was.
    if (services_.rekordboxStatus) status_ = services_.rekordboxStatus();
}

void RekordboxTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readStatus();
    refresh();
}

// Builds the widget for the current state and leaves it to the caller to place it. It also updates
// shownForm_ and the label pointers, so these describe the latest build.
QWidget* RekordboxTab::libraryStatus() {
    const std::string& path = prefs_.rekordboxXML.get();
    // An empty path skips the disk check, as form() settles that case by the path alone.
    shownForm_ = form(path, !path.empty() && fileExists(path), status_);
    // Reset first because not every form creates all three labels; otherwise an accessor could
    // return one from an earlier build.
    statusLabel_ = nullptr;
    foundHereLabel_ = nullptr;
    pathLabel_ = nullptr;
    switch (shownForm_) {
        case Form::notConnected: statusLabel_ = SettingsText::status(L("Not connected"), "circle.dashed", Tone::secondary); break;
        case Form::missing: statusLabel_ = warning(L("The file is missing: %@", shownPath(path))); break;
        case Form::reading: statusLabel_ = SettingsText::status(L("Reading the file…"), "clock", Tone::secondary); break;
        case Form::unreadable:
            statusLabel_ = warning(L("Couldn't read this file. Export the collection from rekordbox again."));
            break;
        case Form::noTracks: statusLabel_ = warning(L("This export has no tracks.")); break;
        case Form::connected: statusLabel_ = SettingsText::status(connectedText(status_), "checkmark.circle.fill", Tone::green); break;
    }
    // These forms need no second line: there is no path yet, the warning already contains it, or
    // the file is still being read.
    if (shownForm_ == Form::notConnected || shownForm_ == Form::missing || shownForm_ == Form::reading)
        return statusLabel_;
    auto* both = new QWidget;
    auto* stack = new QVBoxLayout(both);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(statusLabel_);
    // The note about tracks on this computer belongs to a connected export, so the form is tested
    // as well as the text.
    if (const std::string here = foundHereText(status_); shownForm_ == Form::connected && !here.empty()) {
        foundHereLabel_ = warning(here);
        stack->addWidget(foundHereLabel_);
    }
    pathLabel_ = new ElidedLabel(q(shownPath(path)));
    setTextStyle(*pathLabel_, Style::caption);
    setTone(*pathLabel_, Tone::secondary);
    stack->addWidget(pathLabel_);
    return both;
}

// Replaces the status widgets instead of updating them, since their number differs between forms.
// Pointers taken from the label accessors before this call must not be used after it.
void RekordboxTab::refresh() {
    disconnect_->setVisible(!prefs_.rekordboxXML.get().empty());
    wrongWarning_->setVisible(wrongFile_);
    QLayout* holder = statusHolder_->layout();
    clearLayout(*holder);
    holder->addWidget(libraryStatus());
}

void RekordboxTab::choose() {
    if (!services_.chooseExport) return;
    const std::optional<std::string> path = services_.chooseExport(window());
    // A cancelled dialog changes nothing, and a warning already on display stays.
    if (!path) return;
    if (services_.isRekordboxXML && services_.isRekordboxXML(*path)) {
        // A good file removes the earlier warning. The path is stored before the refresh is
        // requested, because refreshLibraries() is given no path.
        wrongFile_ = false;
        prefs_.rekordboxXML = *path;
        if (services_.refreshLibraries) services_.refreshLibraries();
        refreshSoon();
    } else {
        // The stored path is left alone, so an export connected earlier stays connected while the
        // warning shows.
        wrongFile_ = true;
    }
    refresh();
}

// Disconnecting means storing an empty path, which form() reads as notConnected. There is no
// direct refresh() here: the redraw comes from the prefs signal and from the delayed rereads.
void RekordboxTab::disconnectExport() {
    prefs_.rekordboxXML = std::string();
    if (services_.refreshLibraries) services_.refreshLibraries();
    refreshSoon();
}

// Posts one reread for each delay in rereads, all counted from now and not from one another.
// Several are used because the call that refreshes the libraries hands back no result here.
void RekordboxTab::refreshSoon() {
    for (double seconds : rereads) {
        // The QPointer turns null when the tab is destroyed, so a reread that fires after that
        // does nothing.
        dispatch::mainQueue().asyncAfter(dispatch::seconds(seconds), [tab = QPointer(this)] {
            if (!tab) return;
            tab->readStatus();
            tab->refresh();
        });
    }
}

}  // namespace cratel
