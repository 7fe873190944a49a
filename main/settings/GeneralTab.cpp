/*
 * Assembles the general settings page from sections: update banner, language and look, shortcut,
 * deck loading, results, learning, startup and updates. Controls write straight to `prefs_`; its
 * change signal and the updater's version signal both ask `redraw_` for a `refresh()`, which
 * copies the stored values back into the widgets. The learned-track count is the exception: it
 * comes from a service callback and is kept in `learnedCount_`, so it is read again at chosen
 * moments. The sections must all exist before the first `refresh()`, which uses their widgets
 * without null checks.
 */
#include "main/settings/GeneralTab.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/input/HotKeyManager.h"
#include "main/settings/ChoiceButton.h"
#include "main/settings/DeckPermissionView.h"
#include "main/settings/PanelColorPicker.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SegmentedPicker.h"
#include "main/settings/SettingToggle.h"
#include "main/settings/SettingsPage.h"
#include "main/settings/SettingsText.h"
#include "main/settings/ShortcutSection.h"
#include "main/settings/StartupSection.h"
#include "main/settings/Stepper.h"
#include "main/settings/UpdatesSection.h"
#include "main/ui/IconLabel.h"
#include "main/ui/SystemFont.h"
#include "main/ui/Theme.h"
#include "main/update/Updater.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

using namespace SettingsText;

namespace {

// Shared by the "Language" and "Look" labels so that the buttons of both rows start at the same x
// position; the threshold's label takes the same width.
constexpr int kLabelWidth = 70;

// Only exactly 1 takes the singular text, so zero reads as a plural, "0 learned tracks" in
// English.
std::string learnedText(int64_t count) { return count == 1 ? L("1 learned track") : L("%d learned tracks", count); }

// `word` is the key handed to `L()` for the button's text, while `value` is what gets stored in
// `prefs_.appearance`. Changing a `value` would leave settings saved with the old string without a
// matching button.
struct Look {
    const char* emoji;
    const char* word;
    const char* value;
};
// `refresh()` matches `looks_[i]` with `kLooks[i]`, so the buttons are created in this order. The
// trailing spaces in the emoji strings separate the picture from the word.
const Look kLooks[] = {
    {"\u2600\uFE0F  ", "Day", "light"},
    {"\U0001F319  ", "Night", "dark"},
    {"\U0001F313  ", "Auto", "system"},
};

// The position is the stored `afterLoad` value: choosing the second text stores 1. Reordering
// these lines would change what an already saved setting means on this page.
const char* const kAfterLoad[] = {
    "The search bar stays open until I click somewhere else",
    "The search bar closes and keeps what I typed",
    "The search bar closes and starts empty next time",
};

// Shift with an arrow: the deck-loading keys.
std::string deckKey(std::string_view arrow) { return HotKeyCombo::keys(HotKeyCombo::shift, arrow); }

QLabel* rowLabel(const std::string& title) {
    auto* label = new QLabel(q(title));
    label->setFixedWidth(kLabelWidth);
    return label;
}

// A plain frame draws its line in the foreground colour, so the role set here is what makes the
// divider a muted palette tone instead of text colour.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The banner's background: the accent, faint, in a rounded rectangle.
class Banner : public QWidget {
protected:
    // The child widgets paint after their parent, so the title and button appear on top of this
    // fill.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::accent();
        fill.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// "1" in white on a red circle.
class Badge : public QWidget {
public:
    Badge() { setFixedSize(18, 18); }

protected:
    // The brush fills the circle with the outline switched off; the pen is then set to white
    // because text is drawn with the pen.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::badgeRed());
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        p.setFont(SystemFont::regular(11, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("1"));
    }
};

}  // namespace

// The hotkey manager and updater are dereferenced in the initialiser list without a check, and the
// colour wheel while the sections are built, so the caller must supply all three and keep the
// first two alive as long as this tab. The two learning callbacks, by contrast, may be empty.
GeneralTab::GeneralTab(Prefs& prefs, SettingsServices services, QWidget* parent)
    : QWidget(parent),
      prefs_(prefs),
      services_(std::move(services)),
      hotkeys_(*services_.general.hotkeys),
      updater_(*services_.general.updater),
      redraw_(*this, [this] { refresh(); }) {
    // Runs before any widget exists, so it only fills `learnedCount_`; the label receives the
    // number later from `refresh()`.
    readLearnedCount();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new SettingsPage(true, 16);
    // A permanently visible bar keeps the width available to the content the same, whether or not
    // the page needs scrolling.
    page_->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(page_);

    page_->add(makeBanner());
    page_->add(languageAndLook());
    shortcut_ = new ShortcutSection(prefs_, hotkeys_, nullptr, services_.general.desktopShortcuts);
    page_->add(shortcut_);
    page_->add(afterLoading());
    page_->add(loadToDeck());
    page_->add(results());
    page_->add(learning());
    startup_ = new StartupSection(services_.general);
    page_->add(startup_);
    updates_ = new UpdatesSection(updater_, services_.general);
    page_->add(updates_);

    redraw_.observe(prefs_.objectWillChange);
    // The version belongs to the updater, not to the settings, so it needs a subscription of its
    // own. The handler only requests a redraw, which later reads the version itself.
    subscriptions_.push_back(updater_.availableVersion.subscribeChanges([this](const auto&) { redraw_.request(); }));
    // The count follows the stepper at once.
    ChangeDelivery::connect(prefs_.learnThreshold, *this, [this](int64_t) { readLearnedCount(); });
    // Has to come last: it reaches into the banner, colour picker, shortcut section, learning row
    // and updates section, all created above.
    refresh();
}

// Creates the banner without deciding whether it shows; `refresh()` does that and fills in the
// title once a version is known.
QWidget* GeneralTab::makeBanner() {
    banner_ = new Banner;
    banner_->setObjectName("updateBanner");
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new Badge);
    bannerTitle_ = new QLabel;
    // Plain text keeps the version string from being read as rich text, since a QLabel otherwise
    // guesses the format from the content.
    bannerTitle_->setTextFormat(Qt::PlainText);
    setTextStyle(*bannerTitle_, Style::headline);
    row->addWidget(bannerTitle_, 1);
    auto* updateNow = new QPushButton(q(L("Download…")));
    updateNow->setObjectName("updateNow");
    // The button does not download anything itself; it hands over to the updater's own check.
    connect(updateNow, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    row->addWidget(updateNow);
    return banner_;
}

SectionBox* GeneralTab::languageAndLook() {
    auto* section = new SectionBox(q(L("Language & Look")));
    auto* languageRow = new QWidget;
    auto* languageLayout = new QHBoxLayout(languageRow);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->setSpacing(10);
    languageLayout->addWidget(rowLabel(L("Language")));
    // Buttons are appended in the order of `AppLanguage::all()`, which `refresh()` relies on to
    // find the language for each index. The id is copied into the handler.
    for (const AppLanguage& language : AppLanguage::all()) {
        auto* button = new ChoiceButton(q(language.flag + "  " + language.name), false,
                                        [this, id = language.id] { prefs_.language = id; });
        button->setObjectName(q("language-" + language.id));
        languages_.push_back(button);
        languageLayout->addWidget(button);
    }
    languageLayout->addStretch();
    section->addRow(languageRow);

    auto* lookRow = new QWidget;
    auto* lookLayout = new QHBoxLayout(lookRow);
    lookLayout->setContentsMargins(0, 0, 0, 0);
    lookLayout->setSpacing(10);
    lookLayout->addWidget(rowLabel(L("Look")));
    for (const Look& look : kLooks) {
        // The handler only stores the value. The button is created unselected, and the selection
        // appears when `refresh()` compares the stored appearance with each entry.
        auto* button = new ChoiceButton(QString::fromUtf8(look.emoji) + q(L(look.word)), false,
                                        [this, value = std::string(look.value)] { prefs_.appearance = value; });
        button->setObjectName(q(std::string("look-") + look.value));
        looks_.push_back(button);
        lookLayout->addWidget(button);
    }
    lookLayout->addStretch();
    section->addRow(lookRow);
    section->addRow(text(L("Auto follows the desktop — it turns dark when the desktop's style is dark."), Style::caption,
                         Tone::secondary));
    section->addRow(divider());
    colorPicker_ = new PanelColorPicker(bind(prefs_.panelColor), *services_.general.colorWheel);
    section->addRow(colorPicker_);
    return section;
}

// Three separate switches act as a radio group, with the stored index deciding which one is on.
// They listen to `clicked`, which `setChecked()` does not emit, so `refresh()` can set them
// without the setting being written again.
SectionBox* GeneralTab::afterLoading() {
    auto* section = new SectionBox(q(L("After dragging a track or loading it to a deck")));
    for (int i = 0; i < 3; ++i) {
        auto* option = new RowToggle(q(L(kAfterLoad[i])));
        option->setObjectName(q("afterLoad-" + std::to_string(i)));
        option->setMark(RowToggle::Mark::radio);
        // One of a group: turning the chosen one off again leaves it on.
        connect(option, &QAbstractButton::clicked, this, [this, option, i](bool on) {
            if (on) {
                // Only the index is stored here. The option chosen before is cleared by the redraw
                // that follows the change of the setting.
                prefs_.afterLoad = int64_t{i};
            } else {
                // The click has already switched the chosen option off, so it is switched back on.
                // The setting has not changed, which means no redraw would restore it; the blocker
                // keeps the correction from sending `toggled`.
                const QSignalBlocker quiet(option);
                option->setChecked(true);
            }
        });
        afterLoad_[size_t(i)] = option;
        section->addRow(option);
    }
    section->addRow(text(L("Dragging to Mixxx, Serato, Traktor or rekordbox, or loading with %@ / %@.", deckKey("←"),
                           deckKey("→")) +
                             " " +
                             L("\"Keeps what I typed\" also applies whenever the search bar closes, even without dragging."),
                         Style::caption, Tone::secondary));
    return section;
}

SectionBox* GeneralTab::loadToDeck() {
    auto* section = new SectionBox(q(L("Load to a deck")));
    section->addRow(text(L("Choose a track with ↑ ↓ and press %@ to load it on the left deck or %@ for the right deck. "
                           "Works with Mixxx, Serato, Traktor and rekordbox. The search bar closes and you're back in your DJ "
                           "app, unless you keep it open below.",
                           deckKey("←"), deckKey("→")),
                         Style::callout, Tone::secondary));
    deckPermission_ = new DeckPermissionView(services_.decks);
    section->addRow(deckPermission_);
    section->addRow(deckButtons(services_.decks));
    section->addRow(text(L("The first time you load to Mixxx, Serato, Traktor or rekordbox, Cratel asks you once to click the left "
                           "and right deck."),
                         Style::caption, Tone::secondary));
    return section;
}

// Each switch made here joins `toggles_`, so `refresh()` syncs it without further code. The
// setting's name becomes the object name, which is the key `toggle()` searches by, so it should be
// unique among them.
SettingToggle* GeneralTab::bound(const char* setting, const std::string& title, Setting<bool>& value) {
    auto* toggle = new SettingToggle(q(title), value);
    toggle->setObjectName(QString::fromUtf8(setting));
    toggles_.push_back(toggle);
    return toggle;
}

// A linear search by object name that gives null for an unknown one. `refresh()` dereferences the
// result for "hideOnDeactivate" directly, so that name must stay the same in both places.
SettingToggle* GeneralTab::toggle(const char* setting) const {
    for (SettingToggle* t : toggles_)
        if (t->objectName() == QLatin1String(setting)) return t;
    return nullptr;
}

SectionBox* GeneralTab::results() {
    auto* section = new SectionBox(q(L("Results")));
    std::vector<SegmentedPicker::Segment> segments;
    // A limit of 0 stands for no limit and is labelled "All"; other limits show their number. The
    // number itself, not the segment's position, is what the picker reports and what gets stored.
    for (int64_t limit : resultLimits) segments.push_back({limit ? QString::number(limit) : q(L("All")), limit});
    resultLimit_ = new SegmentedPicker(std::move(segments), [this](int64_t limit) { prefs_.maxResults = limit; });
    resultLimit_->setFixedWidth(320);
    section->addRowOf({new QLabel(q(L("Show up to"))), resultLimit_, new QLabel(q(L("files")))});
    section->addRow(bound("showPaths", L("Show the file path under each result"), prefs_.showPaths));
    section->addRow(bound("showQuality", L("Show the quality under the file type (320, 24-bit…)"), prefs_.showQuality));
    section->addRowOf({bound("showBPM", L("Show BPM"), prefs_.showBPM), bound("showKey", L("Show the key (8A, Am…)"), prefs_.showKey)},
                      18);
    section->addRow(text(L("From Mixxx, Serato, Traktor or rekordbox when they have it, else from the file's tags. Shown next to the "
                           "file type."),
                         Style::caption, Tone::secondary));
    section->addRow(bound("preferQuality", L("Prefer the highest-quality files"), prefs_.preferQuality));
    section->addRow(text(L("Puts WAV / AIFF / FLAC first, then MP3 320, then lower bitrates. Exact name matches still come "
                           "before partial ones."),
                         Style::caption, Tone::secondary));
    // This switch also governs "hideOnDeactivate" further down: `refresh()` disables that one for
    // as long as this is on.
    section->addRow(bound("alwaysOnTop", L("Always on Top"), prefs_.alwaysOnTop));
    section->addRow(text(L("The search bar stays open above all your apps and doesn't close by itself. Your shortcut or %@ "
                           "still closes it. Also in the right-click menu of the search bar.",
                           HotKeyCombo::keys(HotKeyCombo::control, "W")),
                         Style::caption, Tone::secondary));
    section->addRow(bound("hideOnDeactivate", L("Hide the search bar when I click somewhere else"), prefs_.hideOnDeactivate));
    section->addRow(divider());
    auto* heading = new IconLabel(q(L("Search your Comments column")), QStringLiteral("number"));
    setTextStyle(*heading, Style::body, true);
    section->addRow(heading);
    section->addRow(text(L("Type # and then words from your Comments column, like #house or #closing songs. You get the "
                           "tracks whose Comments in Serato or Traktor have those words or some of them, the closest "
                           "first. Words before the # search names as usual."),
                         Style::caption, Tone::secondary));
    return section;
}

SectionBox* GeneralTab::learning() {
    auto* section = new SectionBox(q(L("Learning")));
    section->addRow(bound("learningEnabled", L("Learn which tracks I drag"), prefs_.learningEnabled));
    // The stepper works in `int` while the setting holds `int64_t`, hence the widening here and
    // the clamping in `refresh()`. Storing a new threshold also sets off the re-read of the
    // learned count connected in the constructor.
    threshold_ = new Stepper(minThreshold, maxThreshold, [this](int times) { prefs_.learnThreshold = int64_t{times}; });
    threshold_->label()->setFixedWidth(kLabelWidth);
    threshold_->label()->setFont(SystemFont::monospacedDigits(13));
    // The entire row is kept, not just the stepper, so that `refresh()` can grey out the sentence
    // and the control together when learning is off.
    thresholdRow_ = section->addRowOf({new QLabel(q(L("Move a track to the top after I drag it"))), threshold_});
    section->addRow(text(L("Up to 3 learned versions of a track stay on top. The one you last dragged that many times comes "
                           "first. To skip the drags, right-click a result › Add Star. Right-click a starred result › "
                           "Remove Star to take it off."),
                         Style::caption, Tone::secondary));
    // Starts empty; the count is filled in by `refresh()` or `readLearnedCount()`, whichever comes
    // first after this point.
    learnedLabel_ = text({}, Style::body, Tone::secondary, false);
    forget_ = new QPushButton(q(L("Forget everything")));
    forget_->setObjectName("forgetEverything");
    // Sets the count and label to zero directly, because clearing the learned tracks does not pass
    // through a setting that would trigger a redraw here.
    connect(forget_, &QPushButton::clicked, this, [this] {
        if (services_.general.forgetLearning) services_.general.forgetLearning();
        learnedCount_ = 0;
        learnedLabel_->setText(q(learnedText(learnedCount_)));
    });
    auto* countRow = new QWidget;
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->addWidget(learnedLabel_);
    countLayout->addStretch();
    countLayout->addWidget(forget_);
    section->addRow(countRow);
    return section;
}

// Without a callback the count is 0. The label test is needed for the constructor's first call,
// which happens before `learning()` has created the label.
void GeneralTab::readLearnedCount() {
    learnedCount_ = services_.general.learnedCount ? services_.general.learnedCount() : 0;
    if (learnedLabel_) learnedLabel_->setText(q(learnedText(learnedCount_)));
}

// Tracks can be learned while the tab is hidden, and nothing subscribed to here reports that, so
// the count is read again each time the tab is shown.
void GeneralTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readLearnedCount();
    refresh();
}

void GeneralTab::refresh() {
    const std::optional<std::string>& version = updater_.availableVersion.get();
    // The title is only written when there is a version; without one the banner is hidden and its
    // old text does not matter.
    banner_->setVisible(version.has_value());
    if (version) bannerTitle_->setText(q(L("New version %@ is out", *version)));

    // Assumes that `languages_` and `AppLanguage::all()` have equal order and length. Setting the
    // selected state on every button, not just the new one, is what clears the previous choice.
    for (size_t i = 0; i < languages_.size(); ++i) languages_[i]->setSelected(prefs_.language.get() == AppLanguage::all()[i].id);
    for (size_t i = 0; i < looks_.size(); ++i) looks_[i]->setSelected(prefs_.appearance.get() == kLooks[i].value);
    colorPicker_->refresh();
    shortcut_->refresh();

    for (size_t i = 0; i < afterLoad_.size(); ++i) {
        // Blocks `toggled` while the group is brought in line. A stored value of 2 checks the
        // third option and unchecks the first two.
        const QSignalBlocker quiet(afterLoad_[i]);
        afterLoad_[i]->setChecked(prefs_.afterLoad.get() == int64_t(i));
    }

    resultLimit_->setValue(prefs_.maxResults.get());
    for (SettingToggle* t : toggles_) t->sync();
    // Only the control is greyed: the stored value stays for when the panel may close again.
    toggle("hideOnDeactivate")->setEnabled(!prefs_.alwaysOnTop.get());

    const int64_t times = prefs_.learnThreshold.get();
    thresholdRow_->setEnabled(prefs_.learningEnabled.get());
    // Clamped before narrowing, so a stored value beyond 32 bits cannot wrap into an unrelated
    // number: 5000000000 reaches the stepper as 2147483647. The label text is built from the
    // unclamped value and shows what is actually stored.
    threshold_->setValue(int(std::clamp<int64_t>(times, INT32_MIN, INT32_MAX)), q(L("%d times", times)));
    // Uses the count from the last read; a redraw does not query the learning service itself.
    learnedLabel_->setText(q(learnedText(learnedCount_)));

    updates_->refresh();
}

}  // namespace cratel
