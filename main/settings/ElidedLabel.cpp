/*
 * Paints one line of text cut to the current width, while the accessible name and the tooltip are
 * set from the full text. shownText() measures anew at each call, so a resize needs no stored
 * state.
 */
#include "main/settings/ElidedLabel.h"

#include <QPainter>

#include "main/ui/PlainText.h"

namespace cratel {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
    setToolTip(PlainText::toolTip(text));
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }
// Room for three ellipses is enough, so a layout may squeeze a long path far below its sizeHint().
QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // A path reads left to right even in a right-to-left window.
    const int side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(rect(), Qt::AlignVCenter | side | Qt::TextForceLeftToRight | Qt::TextSingleLine, shownText());
}

}  // namespace cratel
