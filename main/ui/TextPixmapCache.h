#pragma once
// Short fixed texts (marks drawn with an emoji font) rendered once per text, font, size,
// colour and pixel ratio, then stamped: FreeType decodes a colour emoji's bitmap on every
// drawText, which cost more than the rest of a row. Main thread only.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace cratel {

class TextPixmapCache {
public:
    // Draws `text` centred in `area`, clipped to it, as QPainter::drawText would.
    void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QRect& area, const QColor& color);
    // The picture `drawCentred` stamps, rendered on the first call for its key.
    const QPixmap& pixmap(const QString& text, const QFont& font, QSize size, const QColor& color, qreal ratio);
    qsizetype size() const { return pixmaps_.size(); }

private:
    // Theme switches and moves between screens add keys; past this the old ones go.
    static constexpr qsizetype kLimit = 64;

    QHash<QString, QPixmap> pixmaps_;
};

}  // namespace cratel
