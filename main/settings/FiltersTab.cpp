/*
 * Edits the excluded words and the small-file limit in the preferences and mirrors them back into
 * the controls. User actions write only to prefs_; its change signal reaches refresh() through
 * redraw_, and refresh() rebuilds the chips if the words differ and sets the switch and slider.
 * While it does so syncing_ is true, which keeps the controls' own signals from writing back. The
 * static functions hold the word rules and touch no widget.
 */
#include "main/settings/FiltersTab.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "main/core/L.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsPage.h"
#include "main/settings/SettingsText.h"
#include "main/settings/WordChips.h"
#include "main/ui/RowToggle.h"

namespace cratel {

using namespace SettingsText;

namespace {

// Used for matching typed words and suggestions, so "INTRO" counts as "Intro"; removing() compares
// exactly instead.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::compare(q(a), q(b), Qt::CaseInsensitive) == 0;
}

// A holder that keeps its place in the section while the chips inside are made anew.
QWidget* holder() {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return w;
}

}  // namespace

const std::vector<std::string>& FiltersTab::suggestions() {
    static const std::vector<std::string> words = {"Instrumental", "Acapella", "Acappella", "A Cappella", "Intro",
                                                   "Clean",        "Dirty",    "Radio Edit", "Snippet",  "Preview"};
    return words;
}

std::vector<std::string> FiltersTab::availableSuggestions(const std::vector<std::string>& excluded) {
    std::vector<std::string> available;
    for (const auto& s : suggestions()) {
        if (std::none_of(excluded.begin(), excluded.end(), [&](const std::string& w) { return sameIgnoringCase(w, s); }))
            available.push_back(s);
    }
    return available;
}

bool FiltersTab::canAdd(const QString& typed) {
    // One character other than a tab or a Unicode space separator is enough: " a " passes, while
    // an empty text or spaces alone do not.
    return std::any_of(typed.begin(), typed.end(),
                       [](QChar c) { return c != u'\t' && c.category() != QChar::Separator_Space; });
}

FiltersTab::Adding FiltersTab::adding(const std::vector<std::string>& excluded, const QString& typed) {
    const std::string word = typed.trimmed().toStdString();
    // Blank input changes nothing, and the field keeps its text.
    if (word.empty()) return {};
    // A duplicate adds no entry but still clears the field: with "intro" in the list, typing
    // "Intro" gives no new list and clearField true.
    if (std::any_of(excluded.begin(), excluded.end(), [&](const std::string& w) { return sameIgnoringCase(w, word); }))
        return {std::nullopt, true};
    std::vector<std::string> words = excluded;
    words.push_back(word);
    return {std::move(words), true};
}

std::vector<std::string> FiltersTab::removing(const std::vector<std::string>& excluded, const std::string& word) {
    std::vector<std::string> kept = excluded;
    // Erases every exact match: removing "Intro" from "Intro", "intro", "Intro" leaves "intro".
    std::erase(kept, word);
    return kept;
}

QString FiltersTab::sizeText(double megabytes) {
    bool ok = false;
    return q(formatLoc("%.1f MB", {megabytes}, ok));
}

FiltersTab::FiltersTab(Prefs& prefs, QWidget* parent)
    : QWidget(parent), prefs_(prefs), redraw_(*this, [this] { refresh(); }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(true, 16);
    outer->addWidget(page);

    words_ = new SectionBox(q(L("Hide files with these words")));
    words_->addRow(text(L("Files whose name or folder contains one of these words will not show up. Example: "
                          "instrumental, acapella."),
                        Style::callout, Tone::secondary));
    field_ = new QLineEdit;
    field_->setObjectName("newWord");
    field_->setPlaceholderText(q(L("Type a word and press Enter")));
    field_->setFixedWidth(260);
    field_->setClearButtonEnabled(false);
    addButton_ = new QPushButton(q(L("Add")));
    connect(field_, &QLineEdit::returnPressed, this, [this] { add(); });
    // Follows changes made by code too, so clearing the field after an add disables the button
    // again.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { addButton_->setEnabled(canAdd(t)); });
    connect(addButton_, &QPushButton::clicked, this, [this] { add(); });
    // The empty field has not emitted textChanged yet, so the starting state is set by hand.
    addButton_->setEnabled(false);
    words_->addRowOf({field_, addButton_});
    wordsHolder_ = holder();
    words_->addRow(wordsHolder_);
    emptyText_ = text(L("No words — everything is shown."), Style::caption, Tone::secondary);
    words_->addRow(emptyText_);
    quickLabel_ = text(L("Quick add:"), Style::caption, Tone::secondary);
    words_->addRow(quickLabel_);
    quickHolder_ = holder();
    words_->addRow(quickHolder_);
    words_->addRow(text(L("Tip: if you type an excluded word in the search bar on purpose, those files do show up."),
                        Style::caption, Tone::secondary));
    page->add(words_);

    auto* small = new SectionBox(q(L("Samples & short sounds")));
    hideSmall_ = new RowToggle(q(L("Hide samples, one-shots and other short sounds")));
    connect(hideSmall_, &QAbstractButton::toggled, this, [this](bool on) {
        // toggled also fires for the setChecked() in refresh(), which must not count as a choice
        // by the user.
        if (!syncing_) prefs_.hideSmallFiles = on;
    });
    small->addRow(hideSmall_);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setRange(sliderMin, sliderMax);
    slider_->setSingleStep(1);
    slider_->setPageStep(5);
    slider_->setFixedWidth(200);
    connect(slider_, &QSlider::valueChanged, this, [this](int tenths) { sliderChanged(tenths); });
    sizeLabel_ = new QLabel;
    // Digits of equal width keep the number steady while the slider moves.
    QFont digits = sizeLabel_->font();
    digits.setPixelSize(13);
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("DejaVu Sans Mono"));
    sizeLabel_->setFont(digits);
    sizeLabel_->setFixedWidth(60);
    sliderRow_ = small->addRowOf({new QLabel(q(L("Hide files smaller than"))), slider_, sizeLabel_});
    small->addRow(text(L("A full song is almost always bigger than 2 MB. Raise this if sample packs still show up."),
                       Style::caption, Tone::secondary));
    page->add(small);

    redraw_.observe(prefs_.objectWillChange);
    refresh();
}

void FiltersTab::add() {
    // The list is read at the moment of adding, so the new word joins the current preferences and
    // not an older copy shown by the chips.
    const Adding result = adding(prefs_.excludedWords.get(), field_->text());
    if (result.words) prefs_.excludedWords = *result.words;
    if (result.clearField) field_->clear();
}

void FiltersTab::sliderChanged(int tenths) {
    // Only the user moves the slider: a stored size it cannot show stays as it is.
    if (syncing_) return;
    // The slider counts in tenths of a megabyte: position 25 stores 2.5.
    prefs_.minSizeMB = tenths / 10.0;
}

void FiltersTab::replaceChips() {
    const std::vector<std::string> words = prefs_.excludedWords.get();
    const std::vector<std::string> available = availableSuggestions(words);
    // Puts the new chips into the same holder, so they keep their place between the other rows.
    // The old ones are hidden at once, else both sets could show until the deferred deletion.
    auto swap = [](WordChips*& current, QWidget* holder, WordChips* next) {
        if (current) {
            current->hide();
            current->deleteLater();  // it may be running the click that led here
        }
        current = next;
        holder->layout()->addWidget(next);
    };
    swap(excludedChips_, wordsHolder_,
         new WordChips(words, true, [this](const std::string& w) { prefs_.excludedWords = removing(prefs_.excludedWords.get(), w); }));
    // No duplicate test is needed here: the chips offer only suggestions that no excluded word
    // matches.
    swap(quickChips_, quickHolder_, new WordChips(available, false, [this](const std::string& w) {
             std::vector<std::string> next = prefs_.excludedWords.get();
             next.push_back(w);
             prefs_.excludedWords = next;
         }));
    emptyText_->setVisible(words.empty());
    quickLabel_->setVisible(!available.empty());
    quickHolder_->setVisible(!available.empty());
}

void FiltersTab::refresh() {
    // Rebuilding only when the words differ spares the chips on other preference changes, such as
    // each step of the slider. The null test covers the first call, from the constructor.
    if (!excludedChips_ || excludedChips_->words() != prefs_.excludedWords.get()) replaceChips();
    // Must be set before the first setChecked() or setValue() and cleared after the last, since
    // both emit their signals synchronously.
    syncing_ = true;
    const bool hide = prefs_.hideSmallFiles;
    hideSmall_->setChecked(hide);
    const double mb = prefs_.minSizeMB;
    // A stored size beyond the slider's range only pins the handle: 7.3 gives 73, clamped to 50,
    // while the label still says 7.3 and the preference stays. NaN is caught first because clamp()
    // would pass it on to lround(), which has no defined result for it.
    const double tenths = std::isnan(mb) ? sliderMin : std::clamp(mb * 10, double(sliderMin), double(sliderMax));
    slider_->setValue(int(std::lround(tenths)));
    sizeLabel_->setText(sizeText(mb));
    syncing_ = false;
    sliderRow_->setEnabled(hide);
    if (hide) {
        // Passing null makes Qt delete the installed effect, so the next dimming has to create a
        // new one.
        sliderRow_->setGraphicsEffect(nullptr);
    } else if (!sliderRow_->graphicsEffect()) {
        // Made only if none is installed, so repeated refreshes while the switch is off keep the
        // same effect.
        auto* dim = new QGraphicsOpacityEffect(sliderRow_);
        dim->setOpacity(0.5);
        sliderRow_->setGraphicsEffect(dim);
    }
}

}  // namespace cratel
