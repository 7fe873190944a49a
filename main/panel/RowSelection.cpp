/*
 * Paints the selection as one gradient-filled rounded rectangle and leaves the painter's state as
 * it found it.
 */
#include "main/panel/RowSelection.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "main/ui/Theme.h"

namespace cratel::RowSelection {

void paint(QPainter& painter, const QRect& row, const QPalette& palette) {
    // Inset from the row: one of 600 by 40 at the origin gives 584 by 38 at 8, 1.
    const QRectF area = QRectF(row).adjusted(8, 1, -8, -1);
    const auto [start, end] = Theme::selectionColors(palette);
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    QPainterPath path;
    path.addRoundedRect(area, 8, 8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gradient);
    painter.restore();
}

}  // namespace cratel::RowSelection
