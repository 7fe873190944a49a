/*
 * Draws the tab and turns pointer events into the owner's two callbacks, onHover and onMoved.
 * Entering starts a delayed hover, which leaving, pressing or a reset cancels. A press stores its
 * height; moving past the slop makes it a drag, and a release without one counts as a click. A
 * remembered resting position keeps an enter event without pointer movement from starting a hover.
 */
#include "main/panel/EdgeTabView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

#include "main/panel/EdgeTabWindow.h"
#include "main/panel/QtDockScreens.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {

constexpr double cornerRadius = 7;
constexpr auto hoverDelay = dispatch::seconds(0.18);
// A press that moves no further than this is a click.
constexpr double clickSlop = 3;

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace

EdgeTabView::EdgeTabView(EdgeTabWindow& owner) : QWidget(&owner), owner_(owner) {
    setObjectName(QStringLiteral("edgeTabView"));
    mouseButtonsDown = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
}

EdgeTabView::~EdgeTabView() { hoverWork_.cancel(); }

void EdgeTabView::setSide(Edge side) {
    side_ = side;
    update();
}

void EdgeTabView::setCutByMask(bool cut) {
    cutByMask_ = cut;
    update();
}

void EdgeTabView::reset() {
    hoverWork_.cancel();
    hovering_ = false;
    dragStartY_.reset();
    didDrag_ = false;
    restingPointer_.reset();
}

void EdgeTabView::placed() {
    const QPoint pointer = QCursor::pos();
    // A tab that appears under a still pointer can get an enter event though nobody moved onto it;
    // the position kept here lets enterEvent ignore that.
    if (window()->frameGeometry().contains(pointer)) restingPointer_ = pointer;
    else restingPointer_.reset();
}

QPainterPath EdgeTabView::outline(Edge side, double w, double h) {
    const double r = cornerRadius, d = 2 * cornerRadius;
    QPainterPath path;
    if (side == Edge::right) {
        path.moveTo(w, 0);
        path.lineTo(r, 0);
        // Qt counts arc angles in degrees counter-clockwise from three o'clock: 90 with a sweep of
        // 90 runs from the circle's top to its left. The other side's negative sweeps run
        // clockwise.
        path.arcTo(QRectF(0, 0, d, d), 90, 90);
        path.lineTo(0, h - r);
        path.arcTo(QRectF(0, h - d, d, d), 180, 90);
        path.lineTo(w, h);
    } else {
        path.moveTo(0, 0);
        path.lineTo(w - r, 0);
        path.arcTo(QRectF(w - d, 0, d, d), 90, -90);
        path.lineTo(w, h - r);
        path.arcTo(QRectF(w - d, h - d, d, d), 0, -90);
        path.lineTo(0, h);
    }
    path.closeSubpath();
    return path;
}

void EdgeTabView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    const double alpha = hovering_ ? 1.0 : 0.85;
    QLinearGradient gradient(r.bottomLeft(), r.topLeft());
    gradient.setColorAt(0, withAlpha(Theme::accent(), alpha));
    gradient.setColorAt(1, withAlpha(Theme::accent2(), alpha));
    if (cutByMask_) {
        p.fillRect(r, gradient);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(outline(side_, r.width(), r.height()), gradient);
    }
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(withAlpha(Qt::black, 0.35), 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF mid = r.center();
    for (double dy : {-6.0, 0.0, 6.0})
        p.drawLine(QPointF(mid.x() - 2.5, mid.y() + dy), QPointF(mid.x() + 2.5, mid.y() + dy));
}

void EdgeTabView::enterEvent(QEnterEvent*) {
    // An empty resting position equals no point, so this returns just for a pointer that has not
    // moved since placed() or a release; the tab then stays unlit too.
    if (restingPointer_ == QCursor::pos()) return;
    restingPointer_.reset();
    hovering_ = true;
    update();
    hoverWork_.cancel();
    // The view may be gone, the pointer away or a button down when the delay ends, so all three
    // are checked then, not now.
    hoverWork_ = dispatch::mainQueue().asyncAfter(hoverDelay, [self = QPointer<EdgeTabView>(this)] {
        if (!self || !self->hovering_ || self->mouseButtonsDown()) return;
        if (self->owner_.onHover) self->owner_.onHover();
    });
}

void EdgeTabView::leaveEvent(QEvent*) {
    // Releasing the implicit grab of a press reports a leave and an enter in place.
    if (!window()->frameGeometry().contains(QCursor::pos())) restingPointer_.reset();
    hovering_ = false;
    hoverWork_.cancel();
    update();
}

void EdgeTabView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    hoverWork_.cancel();
    dragStartY_ = QtDockScreens::toDock(event->globalPosition()).y;
    didDrag_ = false;
}

void EdgeTabView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragStartY_) return;
    const double y = QtDockScreens::toDock(event->globalPosition()).y;
    // Once set this stays set until the next press or reset, so dragging back to the start is no
    // click. From 100, a move to 103 is still a click, one to 104 a drag.
    if (std::abs(y - *dragStartY_) > clickSlop) didDrag_ = true;
    if (!didDrag_) return;
    // The tab moves first, so onMoved gets the centre read back after the screen limits, not the
    // raw pointer height.
    owner_.moveOriginY(DockGeometry::tabDragOriginY(y, owner_.frame().height, owner_.screenFrame()));
    if (owner_.onMoved) owner_.onMoved(owner_.frame().midY());
}

void EdgeTabView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragStartY_) return;
    const bool clicked = !didDrag_;
    dragStartY_.reset();
    // Without this, the enter event that follows a release in place would start a hover, calling
    // onHover after a mere drag or a second time after a click.
    restingPointer_ = QCursor::pos();
    if (clicked && owner_.onHover) owner_.onHover();
}

}  // namespace cratel
