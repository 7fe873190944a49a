/*
 * Draws a clickable pill and sizes it for its title, while the selection is set from outside. The
 * constructor routes a click to the stored action, which may be empty; the click itself leaves
 * selected_ alone, so the pill looks chosen only after setSelected(). Measuring and painting both
 * start from titleFont().
 */
#include "main/settings/ChoiceButton.h"

#include <QPainter>
#include <QPainterPath>

#include "main/ui/Theme.h"

namespace cratel {

namespace {
constexpr int kPadX = 14;
constexpr int kPadY = 7;
constexpr qreal kCorner = 8;
}  // namespace

ChoiceButton::ChoiceButton(const QString& title, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), action_(std::move(action)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ChoiceButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateGeometry();
    update();
}

QFont ChoiceButton::titleFont() const {
    QFont f = font();
    f.setPixelSize(14);
    // Semibold in both states keeps the pill's width when the selection moves.
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize ChoiceButton::sizeHint() const {
    QFont bold = titleFont();
    // Measured semibold whatever the state, so selecting does not widen the pill: a title 50
    // pixels wide gives 50 + 2 × 14 + 2 = 80.
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fm(bold);
    return {fm.horizontalAdvance(text()) + 2 * kPadX + 2, fm.height() + 2 * kPadY};
}

void ChoiceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 outline falls outside the path, so this inset keeps it within the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    QColor fill = selected_ ? accent : Theme::secondaryLabel(palette());
    fill.setAlphaF(selected_ ? 0.25f : 0.1f);
    // Pressing deepens the fill in both states: 0.25 to 0.35 when selected, 0.1 to 0.2 otherwise.
    if (isDown()) fill.setAlphaF(fill.alphaF() + 0.1f);
    p.setBrush(fill);
    p.setPen(selected_ ? QPen(accent, 1.5) : Qt::NoPen);
    p.drawRoundedRect(pill, kCorner, kCorner);
    // Qt sets this window attribute when the keyboard moves the focus, so mouse users see no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setBrush(Qt::NoBrush);
        QColor ring = accent;
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 2));
        p.drawRoundedRect(pill, kCorner, kCorner);
    }
    p.setFont(titleFont());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace cratel
