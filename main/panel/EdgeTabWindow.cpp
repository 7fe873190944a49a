/*
 * Keeps the edge tab's window at its place: place() takes a frame from DockGeometry, moves and
 * shapes the window and shows it, while the view inside gets the side, the mask state and a word
 * when the window is up or hidden. moveTo() keeps frame_ in docking coordinates, where y grows
 * upward, and converts the corner for Qt. The side has to be stored before applyShape(), which
 * cuts the outline for it.
 */
#include "main/panel/EdgeTabWindow.h"

#include <QPainterPath>
#include <QRegion>

#include "main/panel/EdgeTabView.h"
#include "main/panel/QtDockScreens.h"
#include "main/ui/Theme.h"
#include "platform/x11/WindowHints.h"

namespace cratel {

EdgeTabWindow::EdgeTabWindow(Prefs& prefs)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      tabView_(new EdgeTabView(*this)) {
    setObjectName(QStringLiteral("edgeTab"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    const QSize size(int(DockGeometry::tabWidth), int(DockGeometry::tabHeight));
    setFixedSize(size);
    tabView_->setGeometry(QRect(QPoint(), size));
    Theme::follow(*this, Theme::Surface::panel, prefs);
}

void EdgeTabWindow::place(Edge edge, double y, const DockRect& screenFrame) {
    side_ = edge;
    screenFrame_ = screenFrame;
    tabView_->setSide(edge);
    moveTo(DockGeometry::tabFrame(edge, y, screenFrame));
    setWindowOpacity(1.0);
    applyShape();
    if (!isVisible()) {
        // winId() creates the native window if there is none yet, so the hints are on it before
        // show() maps it.
        x11::floatOnAllDesktops(winId());
        show();
    }
    raise();
    tabView_->placed();
    tabView_->repaint();
}

void EdgeTabWindow::hideTab() {
    hide();
    tabView_->reset();
}

void EdgeTabWindow::moveOriginY(double originY) {
    DockRect f = frame_;
    f.y = originY;
    moveTo(f);
}

void EdgeTabWindow::moveTo(const DockRect& frame) {
    frame_ = frame;
    // Qt places a window by its top left corner, and the top is maxY() here: a frame with y 400
    // and height 80 goes by its point at 480.
    move(QtDockScreens::toQt({frame.minX(), frame.maxY()}));
}

// Without a compositor the transparent corners would show black: cut them off instead.
void EdgeTabWindow::applyShape() {
    const bool cut = !x11::blendsTranslucentWindows();
    tabView_->setCutByMask(cut);
    if (!cut) {
        clearMask();
        return;
    }
    const QPolygon shape = EdgeTabView::outline(side_, width(), height()).toFillPolygon().toPolygon();
    setMask(QRegion(shape));
}

}  // namespace cratel
