/*
 * Paints a symbol looked up once in the constructor, or the fallback text when that lookup found
 * nothing. Size, weight and colour are read from the font, tint and palette at the moment of
 * painting, so nothing derived from them can go stale. A font change therefore only has to tell
 * the layout that the size hint is different.
 */
#include "main/ui/SymbolImage.h"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>

namespace cratel {

SymbolImage::SymbolImage(const QString& name, const QString& fallback, QWidget* parent)
    : QWidget(parent), symbol_(Symbol::named(name)), fallback_(fallback) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!symbol_) setAccessibleName(fallback);
}

void SymbolImage::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

// QFontInfo gives a pixel size also for a font set in points, where QFont itself would report -1.
int SymbolImage::symbolEdge() const { return Symbol::edgeFor(QFontInfo(font()).pixelSize()); }

QSize SymbolImage::sizeHint() const {
    if (symbol_) return {symbolEdge(), symbolEdge()};
    return fontMetrics().size(Qt::TextSingleLine, fallback_);
}

QColor SymbolImage::color() const { return tint_ ? *tint_ : palette().color(foregroundRole()); }

void SymbolImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!symbol_) {
        painter.setPen(color());
        painter.drawText(rect(), Qt::AlignCenter, fallback_);
        return;
    }
    // A widget made smaller than its hint shrinks the symbol instead of cutting it off.
    const int edge = qMin(symbolEdge(), qMin(width(), height()));
    // Only the weight affects render here; the size of the picture comes from the edge passed to
    // it.
    const Symbol sized = symbol_->configured(QFontInfo(font()).pixelSize(), QFont::Weight(font().weight()));
    const QImage image = sized.render(edge, devicePixelRatioF(), color());
    painter.drawImage(QRect((width() - edge) / 2, (height() - edge) / 2, edge, edge), image);
}

void SymbolImage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace cratel
