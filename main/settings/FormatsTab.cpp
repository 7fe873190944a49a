/*
 * Shows the audio formats as a two-column grid of switches with live track counts, plus two
 * presets. A switch or preset replaces the whole `enabledFormats` set, and the resulting change
 * signal leads to `refresh()`, which sets the switches and badges again. Index changes arrive at
 * the same `refresh()`. The position in `Formats::all()` ties everything together: cells,
 * switches, badges and counts are matched by index, so they must be built in that order.
 */
#include "main/settings/FormatsTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsPage.h"
#include "main/settings/SettingsText.h"
#include "main/ui/RowToggle.h"
#include "main/ui/Theme.h"

namespace cratel {

using namespace SettingsText;

namespace {

// The count in a small rounded pill of the secondary colour.
class Badge : public QLabel {
public:
    Badge() {
        // The margins leave room for the pill around the digits, because `paintEvent()` fills the
        // label's entire rectangle.
        setContentsMargins(5, 1, 5, 1);
        QFont digits = font();
        digits.setPixelSize(11);
        digits.setFamily(QStringLiteral("DejaVu Sans Mono"));
        digits.setStyleHint(QFont::Monospace);
        setFont(digits);
        setMinimumWidth(10);
    }

protected:
    // The pill goes down first and the label then draws its text over it. The painter has to be
    // ended before calling the base class, which opens its own on the same widget; Qt allows one
    // active painter per device.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::secondaryLabel(palette());
        fill.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

// Each extension gets a dot, and a space goes before all but the first: {"aiff", "aif"} gives
// ".aiff .aif". A format without extensions gives an empty string.
std::string FormatsTab::extensions(const AudioFormat& format) {
    std::string exts;
    for (const auto& ext : format.exts) exts += (exts.empty() ? "." : " .") + ext;
    return exts;
}

std::string FormatsTab::caption(const AudioFormat& format) { return extensions(format) + " \u2014 " + L(format.note); }

// A known count of zero still shows "0"; only an index beyond the end of `counts` gives an empty
// badge.
QString FormatsTab::badge(const std::vector<int64_t>& counts, size_t format) {
    return format < counts.size() ? QString::number(counts[format]) : QString();
}

// The set is taken by value, so the caller's copy stays unchanged. Switching on an id already
// present, or off one that is absent, returns an equal set.
std::set<std::string> FormatsTab::switching(std::set<std::string> enabled, const std::string& id, bool on) {
    if (on) enabled.insert(id);
    else enabled.erase(id);
    return enabled;
}

std::set<std::string> FormatsTab::allIds() {
    std::set<std::string> ids;
    for (const auto& f : Formats::all()) ids.insert(f.id);
    return ids;
}

FormatsTab::FormatsTab(Prefs& prefs, IndexStatus& status, QWidget* parent)
    : QWidget(parent), prefs_(prefs), status_(status), redraw_(*this, [this] { refresh(); }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(false, 14);
    outer->addWidget(page);

    page->add(text(L("Choose which file types the search shows. Everything else on this computer is ignored."), Style::body,
                   Tone::secondary));
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setVerticalSpacing(9);
    // Fills the grid row by row: index 4 goes to row 2, column 0, and index 5 beside it in column
    // 1. The calls also fill `toggles_` and `badges_`, so the loop must run in ascending order.
    for (size_t i = 0; i < Formats::all().size(); ++i)
        cells->addWidget(formatCell(i), int(i / 2), int(i % 2), Qt::AlignTop);
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    page->add(grid);

    common_ = new QPushButton(q(L("Common DJ formats")));
    // Both presets replace the set instead of adding to it, so any individual choices are lost.
    // The switches are not touched here; they follow through the redraw.
    connect(common_, &QPushButton::clicked, this, [this] { prefs_.enabledFormats = Formats::defaultEnabled(); });
    all_ = new QPushButton(q(L("Select all")));
    connect(all_, &QPushButton::clicked, this, [this] { prefs_.enabledFormats = allIds(); });
    auto* bottom = rowOf({common_, all_}, -1, true);
    static_cast<QBoxLayout*>(bottom->layout())->addWidget(text(L("Changes apply instantly, no rescan needed."),
                                                               Style::caption, Tone::secondary, false));
    page->add(bottom);

    redraw_.observe(prefs_.objectWillChange);
    // Shares the settings' redraw because `refresh()` updates switches and badges in one pass.
    redraw_.observe(status_.objectWillChange);
    refresh();
}

// Builds one cell and, as a side effect, appends its switch and badge to the vectors that
// `refresh()` walks. Calling it twice for one format, or out of order, would pair switches with
// the wrong ids.
QWidget* FormatsTab::formatCell(size_t i) {
    const AudioFormat& format = Formats::all()[i];
    auto* cell = new QWidget;
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    auto* toggle = new RowToggle(q(format.label));
    setTextStyle(*toggle, Style::body, true);
    // The id is copied into the handler, and the enabled set is read at the moment of the click,
    // so changes made since the cell was built are kept.
    connect(toggle, &QAbstractButton::toggled, this, [this, id = format.id](bool on) {
        if (!syncing_) prefs_.enabledFormats = switching(prefs_.enabledFormats.get(), id, on);
    });
    auto* count = new Badge;
    stack->addWidget(rowOf({toggle, count}, 6));
    // The caption in two parts, so ".aiff .aif" keeps reading left to right in a
    // right-to-left row, where it comes first, on the right.
    auto* exts = text(extensions(format), Style::caption, Tone::secondary, false);
    exts->setLayoutDirection(Qt::LeftToRight);
    // A label reads in its text's own direction: a Latin note ("Windows Media") would sit on the
    // far side of a right-to-left row.
    const std::string lead = AppLanguage::current().rtl ? "\u200f" : "";
    auto* note = text(lead + "\u2014 " + L(format.note), Style::caption, Tone::secondary);
    auto* noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(4);
    noteRow->addSpacing(toggle->boxGeometry().width() + 6);  // under the label, not the box
    noteRow->addWidget(exts, 0, Qt::AlignTop);
    noteRow->addWidget(note, 1, Qt::AlignTop);
    stack->addLayout(noteRow);
    toggles_.push_back(toggle);
    badges_.push_back(count);
    return cell;
}

void FormatsTab::refresh() {
    const auto& enabled = prefs_.enabledFormats.get();
    const auto& counts = status_.formatCounts.get();
    // Copied into a vector because `badge()` takes one and checks the index against its size.
    const std::vector<int64_t> countList(counts.begin(), counts.end());
    // `setChecked()` fires the `toggled` handlers, which would otherwise write a new set for each
    // switch that changes, while `enabled` still refers to the setting being read.
    syncing_ = true;
    for (size_t i = 0; i < toggles_.size(); ++i) {
        toggles_[i]->setChecked(enabled.count(Formats::all()[i].id) > 0);
        badges_[i]->setText(badge(countList, i));
    }
    syncing_ = false;
}

}  // namespace cratel
