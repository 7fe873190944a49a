/*
 * Lays out clickable word capsules in a grid that reflows with the width, without using a Qt
 * layout. The words are fixed at construction, one chip for each, and a click passes the chip's
 * word to the action. Since no layout does it, place() sets the chip positions on resize, on show
 * and when a chip reports a new size. heightForWidth() uses the same column count and row height
 * as place(), so the reserved height matches the rows drawn.
 */
#include "main/settings/WordChips.h"

#include <QAbstractButton>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "main/settings/SettingsText.h"
#include "main/ui/SymbolImage.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {
// These paddings enter the size hint, the cut text, the symbol's place and the painting; a change
// to the formula in one of them must be made in the others too.
constexpr int kPadX = 9;
constexpr int kPadY = 4;
constexpr int kGap = 4;
}  // namespace

// One capsule, painted by hand except for its symbol, which is a child widget. The full word stays
// in text() and in the accessible name even when the painted word is cut.
class WordChips::Chip : public QAbstractButton {
public:
    Chip(const QString& word, bool removable) : removable_(removable) {
        setText(word);
        setAccessibleName(word);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        SettingsText::setTextStyle(*this, SettingsText::Style::callout);
        symbol_ = removable ? new SymbolImage("xmark.circle.fill", QStringLiteral("\u00D7"), this)
                            : new SymbolImage("plus.circle", QStringLiteral("+"), this);
        // Lets a click on the symbol fall through to the chip, so the whole capsule acts as one
        // button.
        symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Rounded up, so the word is not cut by the fraction of a pixel the integer width lacks.
        const QFontMetricsF fm(font());
        const QSize s = symbol_->sizeHint();
        const int word = int(std::ceil(fm.horizontalAdvance(text()))) + 1;
        // From the leading edge: padding, word, gap, symbol, padding. A word 40.3 wide is counted
        // as 42, so with a symbol 14 wide the chip asks for 9 + 42 + 4 + 14 + 9 = 78.
        return {kPadX + word + kGap + s.width() + kPadX, std::max(int(std::ceil(fm.height())), s.height()) + 2 * kPadY};
    }
    // The word shown, cut at its end to fit the chip.
    QString shownText() const {
        // What the word may use: a chip 110 wide with a symbol 14 wide leaves 110 - 18 - 4 - 14 =
        // 74. In a very narrow chip this turns negative and is raised to 0 below.
        const int room = width() - 2 * kPadX - kGap - symbol_->sizeHint().width();
        return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(room, 0));
    }

protected:
    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        // The parent has no layout, so Qt sends it a LayoutRequest, which WordChips::event()
        // answers by placing the chips again.
        if (event->type() == QEvent::FontChange) updateGeometry();
    }
    void resizeEvent(QResizeEvent*) override {
        const QSize s = symbol_->sizeHint();
        QRect r(width() - kPadX - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        // The rectangle is reckoned for left to right and mirrored here when the interface runs
        // the other way; the text in paintEvent() is treated alike, so the two never swap onto
        // each other.
        symbol_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), r));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The Active group is named explicitly so that the highlight does not fade when the window
        // loses focus.
        QColor fill = removable_ ? palette().color(QPalette::Active, QPalette::Highlight) : Theme::secondaryLabel(palette());
        fill.setAlphaF((removable_ ? 0.22f : 0.12f) + (isDown() ? 0.1f : 0.0f));
        // Qt sets this attribute on the window once focus moves by keyboard, so a mouse click
        // alone draws no outline.
        const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
        p.setPen(keyboardFocus ? QPen(palette().color(QPalette::Highlight), 1.5) : Qt::NoPen);
        p.setBrush(fill);
        // The inset is half the 1.5 wide pen, which keeps the outline within the widget instead of
        // clipping its outer half.
        const QRectF capsule = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect textRect(kPadX, 0, width() - 2 * kPadX - kGap - symbol_->sizeHint().width(), height());
        p.drawText(QStyle::visualRect(layoutDirection(), rect(), textRect), Qt::AlignVCenter | Qt::AlignLeading,
                   shownText());
    }

private:
    bool removable_;
    SymbolImage* symbol_;
};

WordChips::WordChips(std::vector<std::string> words, bool removable, std::function<void(const std::string&)> action,
                     QWidget* parent)
    : QWidget(parent), words_(std::move(words)), removable_(removable), action_(std::move(action)) {
    for (const auto& word : words_) chips_.push_back(chip(word));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth(), since a narrower widget needs more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QAbstractButton* WordChips::chip(const std::string& word) {
    auto* chip = new Chip(QString::fromStdString(word), removable_);
    chip->setParent(this);
    // The word is captured by value, so the handler does not depend on the caller's string.
    connect(chip, &QAbstractButton::clicked, this, [this, word] {
        if (action_) action_(word);
    });
    return chip;
}

// An index out of range throws through at(). The cast holds because chip() makes each entry of
// chips_.
QString WordChips::shownText(size_t chip) const { return static_cast<const Chip*>(chips_.at(chip))->shownText(); }

// n columns need n * 110 + (n - 1) * 8 pixels; adding one gap to the width makes that a plain
// division. At 346 this gives 354 / 118 = 3, at 345 only 2, and a width below 110 still gives 1.
int WordChips::columnsFor(int width) { return std::max(1, (width + columnSpacing) / (minColumnWidth + columnSpacing)); }

int WordChips::heightForWidth(int width) const {
    if (chips_.empty()) return 0;
    const int columns = columnsFor(width);
    // Rounds up: 7 chips in 3 columns take 3 rows, which at a row height of 24 makes 3 * 24 + 2 *
    // 6 = 84.
    const int rows = (int(chips_.size()) + columns - 1) / columns;
    const int rowHeight = chips_.front()->sizeHint().height();
    return rows * rowHeight + (rows - 1) * rowSpacing;
}

QSize WordChips::sizeHint() const { return {minColumnWidth, heightForWidth(minColumnWidth)}; }
QSize WordChips::minimumSizeHint() const { return {minColumnWidth, 0}; }

bool WordChips::event(QEvent* event) {
    // A chip's size changed (its font was settled): place them all again.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        place();
        // A new chip height changes heightForWidth(), so the surrounding layout has to ask again.
        updateGeometry();
    }
    return QWidget::event(event);
}

void WordChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void WordChips::place() {
    if (chips_.empty()) return;
    const int columns = columnsFor(width());
    // The pixels left over widen the columns: at 400 there are 3 columns of (400 - 16) / 3 = 128,
    // starting at 0, 136 and 272.
    const int columnWidth = (width() - (columns - 1) * columnSpacing) / columns;
    // The first chip stands for all of them, here and in heightForWidth(); a chip with a taller
    // font would be squeezed into its row.
    const int rowHeight = chips_.front()->sizeHint().height();
    for (size_t i = 0; i < chips_.size(); ++i) {
        const int row = int(i) / columns;
        const int column = int(i) % columns;
        // A short word keeps its natural width, and a long one is held to the column and then cut
        // by shownText().
        const int w = std::min(chips_[i]->sizeHint().width(), columnWidth);
        const QRect cell(column * (columnWidth + columnSpacing), row * (rowHeight + rowSpacing), w, rowHeight);
        chips_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), cell));
    }
}

}  // namespace cratel
