/*
 * Mirrors a list's hidden vertical scroll bar in a bar laid over the viewport's edge. Range and
 * value come in from the list's bar, and a value set here by dragging goes back out to it. Each
 * reveal() starts the countdown to hiding again, and the bar's style is rebuilt when the palette
 * brings a new text colour.
 */
#include "main/panel/OverlayScroller.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QStyle>

#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {
constexpr int thickness = 11;
constexpr double shownSeconds = 1.0;
}  // namespace

OverlayScroller::OverlayScroller(QAbstractScrollArea& area) : QScrollBar(Qt::Vertical, &area), area_(area) {
    setObjectName(QStringLiteral("scroller"));
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* list = area.verticalScrollBar();
    // The page step sets the handle's length, so it is copied along with the range. A range with
    // nothing to scroll hides the bar at once, without waiting for the countdown.
    connect(list, &QScrollBar::rangeChanged, this, [this, list](int min, int max) {
        setRange(min, max);
        setPageStep(list->pageStep());
        setSingleStep(list->singleStep());
        if (max <= min) hide();
    });
    connect(list, &QScrollBar::valueChanged, this, [this](int value) {
        setValue(value);
        reveal();
    });
    // The two connections do not chase each other: setValue() emits nothing when the value is
    // already the current one.
    connect(this, &QScrollBar::valueChanged, list, &QScrollBar::setValue);
    restyle();
    hide();
}

OverlayScroller::~OverlayScroller() { hiding_.cancel(); }

void OverlayScroller::reveal() {
    if (maximum() <= minimum()) return;
    place();
    show();
    raise();
    hideLater();
}

void OverlayScroller::place() {
    const QRect viewport = area_.viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the + 1: a viewport from 0 with width 300 has
    // right() 299, and the bar covers x 289 to 299. visualRect() mirrors that for right-to-left
    // layouts.
    const QRect edge(viewport.right() + 1 - thickness, viewport.top(), thickness, viewport.height());
    setGeometry(QStyle::visualRect(area_.layoutDirection(), viewport, edge));
}

// Reaches in twice the bar's thickness, 22 pixels, so the bar shows before the pointer is on it.
// It uses rect() where place() uses geometry(), since `point` counts from the viewport's own
// corner.
bool OverlayScroller::isNear(const QPoint& point) const {
    const QRect viewport = area_.viewport()->rect();
    const QRect edge(viewport.right() + 1 - 2 * thickness, 0, 2 * thickness, viewport.height());
    return QStyle::visualRect(area_.layoutDirection(), viewport, edge).contains(point);
}

void OverlayScroller::changeEvent(QEvent* event) {
    QScrollBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Only the handle shows, in the text colour, over whatever the list draws.
void OverlayScroller::restyle() {
    const QColor handle = palette().color(QPalette::WindowText);
    if (handle == styledFor_) return;  // a style sheet change is itself a palette change
    // Has to be stored before setStyleSheet(), whose palette change can lead back into this
    // method.
    styledFor_ = handle;
    auto rgba = [&](double alpha) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(handle.red()).arg(handle.green()).arg(handle.blue()).arg(alpha);
    };
    setStyleSheet(QStringLiteral("QScrollBar{background:transparent;width:%1px;margin:3px 2px;}"
                                 "QScrollBar::handle{background:%2;border-radius:3px;min-height:28px;}"
                                 "QScrollBar::handle:hover,QScrollBar::handle:pressed{background:%3;}"
                                 "QScrollBar::add-line,QScrollBar::sub-line{height:0;border:none;background:none;}"
                                 "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
                      .arg(thickness)
                      .arg(rgba(0.45), rgba(0.7)));
}

void OverlayScroller::hideLater() {
    hiding_.cancel();
    hiding_ = dispatch::mainQueue().asyncAfter(dispatch::seconds(shownSeconds), [self = QPointer(this)] {
        if (!self) return;
        // A bar under the pointer or held by its handle gets another full second each time, so it
        // does not vanish in use.
        if (self->underMouse() || self->isSliderDown()) self->hideLater();
        else self->hide();
    });
}

}  // namespace cratel
