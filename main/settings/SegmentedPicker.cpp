/*
 * Draws a row of buttons as one control and reports clicks as the value of the segment hit. The
 * picker paints the shared frame, and its buttons paint the selection, separators, titles and
 * focus ring on top, reading the picker's selected index as they do so. A click does not move the
 * selection: it only runs the action, and the fill moves when setValue() is called with the new
 * value.
 */
#include "main/settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include "main/ui/SystemFont.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {
constexpr int kHeight = 24;
constexpr double kRadius = 6;
}  // namespace

class SegmentedPicker::Button final : public QAbstractButton {
public:
    // Reads its title from the picker, so segments_ must be filled before the buttons are made.
    Button(SegmentedPicker& picker, size_t index) : picker_(picker), index_(index) {
        setText(picker.segments_[index].title);
        setFont(SystemFont::regular(13));
        // Tab reaches the segment, but a click does not give it the keyboard focus.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kHeight);
    }
    // The title's width plus 16, which leaves 8 on either side of the centred text.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 16, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An empty selection equals no index, so every segment then draws as unselected.
        const bool selected = picker_.selected_ == index_;
        const QPalette& pal = palette();
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.color(QPalette::Active, QPalette::Highlight));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
        } else if (index_ > 0 && picker_.selected_ != index_ - 1) {
            // The separator on the leading side, where no selected neighbour draws its own edge.
            const double x = isRightToLeft() ? width() - 0.5 : 0.5;
            // Each segment after the first draws the line before it, unless it or the one before
            // is selected. With three segments and 1 selected no line shows; with 0 selected only
            // segment 2 draws one. The index_ > 0 test also keeps index_ - 1 from wrapping round.
            QColor line = pal.color(QPalette::WindowText);
            line.setAlphaF(0.15f);
            p.setPen(QPen(line, 1));
            p.drawLine(QPointF(x, 6), QPointF(x, height() - 6));
        }
        QColor ink = selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::WindowText);
        if (isDown() && !selected) ink.setAlphaF(0.6f);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
        // The ring shows only if the window's last focus change came from the keyboard.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QColor ring = pal.color(QPalette::Active, QPalette::Highlight);
            ring.setAlphaF(0.5f);
            p.setPen(QPen(ring, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        }
    }

private:
    SegmentedPicker& picker_;
    size_t index_;
};

SegmentedPicker::SegmentedPicker(std::vector<Segment> segments, std::function<void(int64_t)> action, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < segments_.size(); ++i) {
        auto* button = new Button(*this, i);
        // The value is copied into the handler. An empty action is skipped, since calling an empty
        // std::function throws.
        connect(button, &QAbstractButton::clicked, this, [action, value = segments_[i].value] {
            if (action) action(value);
        });
        row->addWidget(button, 1);
        buttons_.push_back(button);
    }
    setFixedHeight(kHeight);
}

void SegmentedPicker::setValue(int64_t value) {
    // Cleared first, so a value without a segment leaves nothing selected. If two segments share
    // the value, the last one wins.
    selected_.reset();
    for (size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].value == value) selected_ = i;
    // All are repainted, because a segment's separator also depends on whether its neighbour is
    // selected.
    for (auto* b : buttons_) b->update();
}

// at() throws std::out_of_range for an index past the last segment.
QAbstractButton* SegmentedPicker::segment(size_t index) const { return buttons_.at(index); }

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(Theme::isDark(palette()) ? 0.1f : 0.06f);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace cratel
