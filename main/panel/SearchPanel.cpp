#include "main/panel/SearchPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

#include "main/panel/PanelBackgroundView.h"
#include "main/panel/SearchPanelController.h"
#include "main/ui/Theme.h"
#include "platform/x11/WindowHints.h"

namespace cratel {

SearchPanel::SearchPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("searchPanel"));
    // An ARGB window from the start: whether a compositor blends it is decided at each showing.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(Theme::width, Theme::topHeight + Theme::footerHeight);
}

// Runs before the window is mapped, while the window manager still reads its hints.
void SearchPanel::showEvent(QShowEvent* event) {
    x11::floatOnAllDesktops(winId());
    translucent_ = QGuiApplication::platformName() != QLatin1String("xcb") || x11::compositorRunning();
    if (auto* background = findChild<PanelBackgroundView*>(QString(), Qt::FindDirectChildrenOnly))
        background->setOpaque(!translucent_);
    updateMask();
    QWidget::showEvent(event);
}

void SearchPanel::resizeEvent(QResizeEvent* event) {
    updateMask();
    QWidget::resizeEvent(event);
}

void SearchPanel::updateMask() {
    if (translucent_) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::corner, Theme::corner);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void SearchPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && controller) controller->windowDidResignKey();
    if (event->type() == QEvent::PaletteChange && controller) controller->retheme();
    QWidget::changeEvent(event);
}

// Escape that no view inside took.
void SearchPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (controller) controller->hide(false, false);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace cratel
