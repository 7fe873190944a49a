/*
 * Saves a screenshot of a widget, loads it back and answers questions about its pixels. Callers
 * speak in widget coordinates; the methods multiply by the device pixel ratio, clip to the image,
 * and divide again when they return a box. ink() finds what differs from the background, and
 * inkSide() judges alignment from that box.
 */
#include "support/ui/Picture.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "support/ui/UiTest.h"

namespace cratel::testing {

namespace {
// Anti-aliased glyph edges and gradients aside, drawn pixels differ from the ground clearly.
bool differs(QRgb a, QRgb b) {
    // The channel that differs most decides: against a ground of 255, a channel at 220 is 35 away
    // and counts as ground, while 210 is 45 away and counts as drawn.
    const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                               std::abs(qBlue(a) - qBlue(b))});
    return most > 40;
}
}  // namespace

void PrintTo(Side side, std::ostream* out) {
    // Indexed by the enum's value, so the names must stay in the order of Side.
    const char* names[] = {"none", "left", "centre", "right"};
    *out << names[static_cast<int>(side)];
}

Side startOf(const std::string& language) { return language == "he" ? Side::right : Side::left; }
Side endOf(const std::string& language) { return language == "he" ? Side::left : Side::right; }

Picture::Picture(QWidget& widget, const QString& name)
    : widget_(widget), image_(QImage(saveScreenshot(widget, name)).convertToFormat(QImage::Format_RGB32)) {}

bool Picture::whole() const {
    // At a ratio of 2, a widget of 400 by 300 needs an image of 800 by 600.
    return !image_.isNull() && image_.size() == widget_.size() * widget_.devicePixelRatio();
}

bool Picture::shows(const QWidget& part) const {
    QRect area = part.rect();
    // On each round area moves into the parent's coordinates and must fit there. A part that is
    // not inside widget_ runs out of parents and gives false.
    for (const QWidget* w = &part; w != &widget_; w = w->parentWidget()) {
        if (!w->parentWidget() || !w->isVisible()) return false;
        area.translate(w->pos());
        if (!w->parentWidget()->rect().contains(area)) return false;
    }
    return true;
}

QColor Picture::at(QPoint point) const {
    const QPoint pixel = point * widget_.devicePixelRatio();
    return image_.valid(pixel) ? QColor(image_.pixel(pixel)) : QColor();
}

QColor Picture::average(QRect area) const {
    const qreal ratio = widget_.devicePixelRatio();
    // Clipping keeps the scan line reads below within the image; an area wholly outside gives an
    // invalid colour.
    const QRect pixels = QRect(area.topLeft() * ratio, area.size() * ratio).intersected(image_.rect());
    if (pixels.isEmpty()) return {};
    double red = 0, green = 0, blue = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) red += qRed(line[x]), green += qGreen(line[x]), blue += qBlue(line[x]);
    }
    const double n = double(pixels.width()) * pixels.height();
    // Adding a half rounds to the nearest value: a mean of 127.6 becomes 128.
    return QColor(int(red / n + 0.5), int(green / n + 0.5), int(blue / n + 0.5));
}

QRect Picture::ink(QRect area) const {
    const qreal ratio = widget_.devicePixelRatio();
    const QRect pixels = QRect(area.topLeft() * ratio, area.size() * ratio).intersected(image_.rect());
    if (pixels.isEmpty()) return {};
    const QRgb ground = image_.pixel(pixels.topLeft());
    // The box starts inside out so that the first drawn pixel sets all its edges. For columns 10
    // to 50, left starts at 51 and right at -1; ink at 20 and 30 leaves 20 and 30. A right edge
    // still at -1 means nothing was drawn.
    int left = pixels.right() + 1, right = -1, top = pixels.bottom() + 1, bottom = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (!differs(line[x], ground)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top) / ratio, QPoint(right, bottom) / ratio);
}

Side Picture::inkSide(QRect area) const {
    const QRect drawn = ink(area);
    if (drawn.isEmpty()) return Side::none;
    // In an area from 0 to 99 with ink from 10 to 39, before is 10 and after is 60, so the ink
    // keeps left.
    const int before = drawn.left() - area.left(), after = area.right() - drawn.right();
    // A pixel or two either way is rounding, not a side.
    if (std::abs(before - after) <= 2) return Side::centre;
    return before < after ? Side::left : Side::right;
}

Side Picture::inkSide(const QWidget& part) const { return inkSide(areaOf(part)); }

QRect Picture::areaOf(const QWidget& part) const {
    // mapTo needs widget_ to be an ancestor of the part.
    return QRect(part.mapTo(&widget_, QPoint(0, 0)), part.size());
}

}  // namespace cratel::testing
