#include "main/panel/SearchPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

#include "main/panel/PanelBackgroundView.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"
#include "platform/x11/WindowHints.h"
#include "platform/x11/WindowShape.h"

namespace cratel {

namespace {
constexpr auto holdPlaceFor = std::chrono::milliseconds(500);

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

SearchPanel::SearchPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("searchPanel"));
    setAttribute(Qt::WA_TranslucentBackground, !onX11() || x11::compositorRunning());
    // The background view paints all that shows; the rest of the window is never seen.
    setAttribute(Qt::WA_NoSystemBackground);
    resize(Theme::width, Theme::topHeight + Theme::footerHeight);
    shownHeight_ = height();
}

void SearchPanel::matchCompositor() {
    if (isVisible() || !onX11()) return;
    const bool argb = x11::compositorRunning();
    if (argb == testAttribute(Qt::WA_TranslucentBackground)) return;
    setAttribute(Qt::WA_TranslucentBackground, argb);
    setAttribute(Qt::WA_NoSystemBackground);
    // The visual is chosen when the window is made; showing makes it again.
    if (testAttribute(Qt::WA_WState_Created)) destroy();
}

void SearchPanel::setShownHeight(int height) {
    if (height == shownHeight_) return;
    // The window manager may uncover a grown part after the panel has drawn it; the server then
    // fills it with the surface's colour rather than black until the pixels are put again.
    if (height > shownHeight_ && testAttribute(Qt::WA_WState_Created))
        if (auto* background = findChild<PanelBackgroundView*>(QString(), Qt::FindDirectChildrenOnly))
            x11::setUncoveredColor(winId(), background->surface(), testAttribute(Qt::WA_TranslucentBackground));
    shownHeight_ = height;
    updateMask();
}

QRect SearchPanel::shownFrame() const {
    QRect frame = frameGeometry();
    frame.setHeight(std::min(shownHeight_, height()) + frame.height() - height());
    return frame;
}

// Runs before the window is mapped, while the window manager still reads its hints.
void SearchPanel::showEvent(QShowEvent* event) {
    x11::floatOnAllDesktops(winId());
    translucent_ = testAttribute(Qt::WA_TranslucentBackground) && (!onX11() || x11::compositorRunning());
    if (auto* background = findChild<PanelBackgroundView*>(QString(), Qt::FindDirectChildrenOnly))
        background->setOpaque(!translucent_);
    updateMask();
    shownAt_ = pos();
    holdPlaceUntil_ = dispatch::mainQueue().clock().now() + holdPlaceFor;
    QWidget::showEvent(event);
}

// A window manager still letting go of the last showing's window can place the new one itself
// (at the screen's corner, seen under load): for a moment after showing, a move the window
// system made on its own is undone, unless the user is moving the panel. Our own moves set the
// place.
void SearchPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!event->spontaneous()) {
        shownAt_ = pos();
        return;
    }
    if (QGuiApplication::mouseButtons() != Qt::NoButton) holdPlaceUntil_ = {};
    if (isVisible() && pos() != shownAt_ && dispatch::mainQueue().clock().now() < holdPlaceUntil_) move(shownAt_);
}

void SearchPanel::resizeEvent(QResizeEvent* event) {
    updateMask();
    QWidget::resizeEvent(event);
}

void SearchPanel::updateMask() {
    const QRect shown(0, 0, width(), std::min(shownHeight_, height()));
    if (translucent_) {
        shape_ = QRegion(shown);
    } else {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(shown), Theme::corner, Theme::corner);
        shape_ = QRegion(rounded.toFillPolygon().toPolygon());
    }
    // On X11 the shape is set behind Qt's back, or Qt would not paint a part before it shows.
    if (onX11()) {
        if (testAttribute(Qt::WA_WState_Created)) x11::setWindowShape(winId(), shape_);
        return;
    }
    setMask(shape_);
}

void SearchPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) Q_EMIT deactivated();
    if (event->type() == QEvent::PaletteChange) Q_EMIT paletteChanged();
    QWidget::changeEvent(event);
}

// Escape that no view inside took, as when the list has the keyboard after a click in it: the
// same as in the field, so the query is not lost at once.
void SearchPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace cratel
