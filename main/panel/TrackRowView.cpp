/*
 * Paints the highlight behind a row: a rounded box with a left-to-right fade between the two theme
 * accents, both translucent so that what was painted before shows through.
 */
#include "main/panel/TrackRowView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "main/ui/Theme.h"

namespace cratel::TrackRowView {

void drawSelection(QPainter& painter, const QRect& row) {
    const QRectF area = QRectF(row).adjusted(8, 1, -8, -1);
    QColor from = Theme::accent(), to = Theme::accent2();
    from.setAlphaF(0.38f);
    to.setAlphaF(0.3f);
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainterPath path;
    path.addRoundedRect(area, 8, 8);
    // The save and restore pair keeps the antialiasing hint out of the caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gradient);
    painter.restore();
}

}  // namespace cratel::TrackRowView
