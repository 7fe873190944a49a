/*
 * Renders a text into a transparent pixmap once for each combination of inputs and draws the
 * stored pixmap from then on. drawCentred takes the pixel ratio from the painter's device and
 * calls pixmap, which looks the combination up by a string key and renders on a miss.
 */
#include "main/ui/TextPixmapCache.h"

#include <QPaintDevice>
#include <QPainter>

namespace cratel {

namespace {

// The null characters keep the text apart from the font's key. The end of a key for 20 × 16 in
// opaque black at ratio 2 reads 20x16@2#ff000000.
QString keyFor(const QString& text, const QFont& font, QSize size, const QColor& color, qreal ratio) {
    return text + QChar(0) + font.key() + QChar(0) + QString::number(size.width()) + 'x' +
           QString::number(size.height()) + '@' + QString::number(ratio) + '#' + QString::number(color.rgba(), 16);
}

QPixmap render(const QString& text, const QFont& font, QSize size, const QColor& color, qreal ratio) {
    // 20 × 16 at ratio 2 is stored as 40 × 32 device pixels; with the ratio set below, the painter
    // still works in logical ones.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

}  // namespace

// The reference points into the hash, so use or copy it before the next call, which may clear or
// rearrange the entries.
const QPixmap& TextPixmapCache::pixmap(const QString& text, const QFont& font, QSize size, const QColor& color,
                                       qreal ratio) {
    const QString key = keyFor(text, font, size, color, ratio);
    auto found = pixmaps_.find(key);
    if (found != pixmaps_.end()) return *found;
    // At the limit the whole cache is dropped, not just its oldest entries.
    if (pixmaps_.size() >= kLimit) pixmaps_.clear();
    return *pixmaps_.insert(key, render(text, font, size, color, ratio));
}

void TextPixmapCache::drawCentred(QPainter& painter, const QString& text, const QFont& font, const QRect& area,
                                  const QColor& color) {
    if (text.isEmpty() || area.width() <= 0 || area.height() <= 0) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(area.topLeft(), pixmap(text, font, area.size(), color, ratio));
}

}  // namespace cratel
