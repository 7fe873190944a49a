/*
 * Draws a shortcut as a rounded cap as wide as its text needs; setDisplay() asks for a new layout
 * as well as a repaint, because sizeHint() measures the current text.
 */
#include "main/welcome/KeyCaps.h"

#include <QPainter>

#include "main/ui/Theme.h"

namespace cratel {

namespace {
constexpr int padding = 10, minWidth = 26, capHeight = 24, radius = 5, fontSize = 13;
}  // namespace

KeyCaps::KeyCaps(const std::string& display, QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setPixelSize(fontSize);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setDisplay(display);
}

void KeyCaps::setDisplay(const std::string& display) {
    text_ = QString::fromStdString(display);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize KeyCaps::sizeHint() const {
    // A text 50 wide gives 50 + 20 = 70; one 4 wide would give 24 and is raised to 26.
    return {qMax(minWidth, fontMetrics().horizontalAdvance(text_) + 2 * padding), capHeight};
}

void KeyCaps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = Theme::secondaryLabel(palette());
    QColor fill = secondary, stroke = secondary;
    fill.setAlphaF(secondary.alphaF() * 0.14f);
    stroke.setAlphaF(secondary.alphaF() * 0.45f);
    // Half a pixel inwards, the outline's 1-pixel stroke falls on whole pixels and stays inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(stroke, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    p.setPen(palette().color(QPalette::WindowText));
    // A shortcut reads left to right in either language.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace cratel
