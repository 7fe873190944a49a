#include "main/panel/PanelBackgroundView.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "main/ui/Theme.h"

namespace cratel {

namespace {

// Nothing blurs what lies behind a window on X11, so the surface stays nearly opaque for the
// rows to read well over any background.
constexpr float surfaceAlpha = 0.94f;

QColor withAlpha(QColor c, float alpha) {
    c.setAlphaF(alpha);
    return c;
}

}  // namespace

PanelBackgroundView::PanelBackgroundView(const Prefs& prefs, QWidget* parent) : QWidget(parent), prefs_(prefs) {
    setObjectName(QStringLiteral("panelBackground"));
    setMouseTracking(false);
    updateLook();
}

void PanelBackgroundView::applyTint() {
    updateLook();
    update();
}

void PanelBackgroundView::setOpaque(bool opaque) {
    if (opaque_ == opaque) return;
    opaque_ = opaque;
    update();
}

QColor PanelBackgroundView::surface() const {
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    QPainter p(&pixel);
    p.fillRect(pixel.rect(), withAlpha(look_.material, opaque_ ? 1.0f : surfaceAlpha));
    if (look_.tint) p.fillRect(pixel.rect(), *look_.tint);
    p.end();
    return pixel.pixelColor(0, 0);
}

// Dark surfaces take a light hairline and light ones a dark one, as the panel's two materials do.
void PanelBackgroundView::updateLook() {
    const bool dark = Theme::isDark(palette());
    Look look;
    look.material = Theme::panelMaterial(dark ? Appearance::dark : Appearance::light);
    look.border = dark ? withAlpha(Qt::white, 0.1f) : withAlpha(Qt::black, 0.12f);
    if (const auto tint = Theme::panelTint(prefs_)) look.tint = withAlpha(*tint, Theme::panelTintAlpha);
    look_ = look;
}

void PanelBackgroundView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, Theme::corner, Theme::corner);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillPath(shape, withAlpha(look_.material, opaque_ ? 1.0f : surfaceAlpha));
    if (look_.tint) p.fillPath(shape, *look_.tint);
    p.setPen(QPen(look_.border, 1));
    p.drawPath(shape);
}

void PanelBackgroundView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyTint();
    QWidget::changeEvent(event);
}

// The pointer's own position, not the event's: the window moves under the pointer meanwhile.
void PanelBackgroundView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The event's own position: the pointer may have moved on by the time a busy loop gets here.
    dragStartMouse_ = event->globalPosition().toPoint();
    if (QWidget* w = window(); w && w != this) dragStartOrigin_ = w->pos();
    else dragStartOrigin_.reset();
}

void PanelBackgroundView::mouseMoveEvent(QMouseEvent* event) {
    QWidget* w = window();
    if (!dragStartMouse_ || !dragStartOrigin_ || !w || w == this) return;
    w->move(*dragStartOrigin_ + (event->globalPosition().toPoint() - *dragStartMouse_));
}

void PanelBackgroundView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (dragStartMouse_) {
        const QPoint m = event->globalPosition().toPoint();
        const QPoint moved = m - *dragStartMouse_;
        if (std::abs(moved.x()) + std::abs(moved.y()) > clickSlop && onDragEnded) onDragEnded(m);
    }
    dragStartMouse_.reset();
    dragStartOrigin_.reset();
}

void PanelBackgroundView::enterEvent(QEnterEvent*) {
    if (onMouseEntered) onMouseEntered();
}

void PanelBackgroundView::leaveEvent(QEvent*) {
    if (onMouseExited) onMouseExited();
}

void PanelBackgroundView::contextMenuEvent(QContextMenuEvent* event) {
    if (onContextMenu) onContextMenu(event->globalPos());
}

}  // namespace cratel
