/*
 * Maps Qt's global coordinates to a space whose origin is the primary screen's bottom-left corner,
 * with y growing upwards, and back again. Every conversion looks that corner up afresh, so a
 * docking position kept while the primary screen changes size or place means a different pixel
 * afterwards.
 */
#include "main/panel/QtDockScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace cratel {

namespace {

// The primary screen's bottom-left corner in Qt's coordinates: the docking space's origin.
QPoint origin() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const QRect g = primary->geometry();
    // y + height, because QRect::bottom() is one less: a 1920x1080 primary screen at (0, 0) gives
    // (0, 1080).
    return {g.x(), g.y() + g.height()};
}

DockScreen dockScreen(const QScreen& screen) {
    return {QtDockScreens::toDock(screen.geometry()), QtDockScreens::toDock(screen.availableGeometry())};
}

}  // namespace

std::vector<DockScreen> QtDockScreens::screens() const {
    std::vector<DockScreen> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(dockScreen(*s));
    return out;
}

std::optional<DockScreen> QtDockScreens::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return dockScreen(*primary);
}

DockPoint QtDockScreens::pointer() const { return toDock(QCursor::pos()); }

DockPoint QtDockScreens::toDock(QPoint global) { return toDock(QPointF(global)); }

DockPoint QtDockScreens::toDock(QPointF global) {
    const QPoint o = origin();
    return {global.x() - o.x(), o.y() - global.y()};
}

DockRect QtDockScreens::toDock(const QRect& global) {
    const QPoint o = origin();
    // The result's y is the rectangle's lower edge, so the height is added before the flip: with
    // the origin at (0, 1080), a 300x50 rectangle at (100, 200) gets y = 1080 - 250 = 830.
    return {double(global.x() - o.x()), double(o.y() - (global.y() + global.height())), double(global.width()),
            double(global.height())};
}

QPoint QtDockScreens::toQt(DockPoint p) {
    const QPoint o = origin();
    return {int(std::lround(p.x)) + o.x(), o.y() - int(std::lround(p.y))};
}

DockRect QtDockScreens::frameOf(const QWidget& window) { return toDock(window.frameGeometry()); }

// QWidget::move places a window by its frame's corner, which agrees with the frameGeometry that
// frameOf reads.
void QtDockScreens::moveTopLeft(QWidget& window, DockPoint topLeft) { window.move(toQt(topLeft)); }

}  // namespace cratel
