#include "main/input/DragSourceView.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include "platform/desktop/FileUrls.h"
#include "platform/x11/DropTargetAnswers.h"
#include "platform/x11/PointerGrab.h"

namespace cratel {

namespace {

constexpr int kSide = 24;

// Screen pixels to Qt's logical coordinates, on the screen that holds the point.
QPoint logical(x11::Point at) {
    const QPoint native(qRound(at.x), qRound(at.y));
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        const QRect nativeRect(g.topLeft(), g.size() * ratio);
        if (nativeRect.contains(native)) return g.topLeft() + (native - g.topLeft()) / ratio;
    }
    return native;
}

}  // namespace

class DragSourceView::Window final : public QWidget {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kSide, kSide);
    }

    QUrl url;
    Events events;

protected:
    void paintEvent(QPaintEvent*) override {
        // Nearly clear, yet painted, so the window takes the press where a compositor runs.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 5));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || url.isEmpty()) return;
        // This drag's own callbacks: a later load may replace the members while it runs.
        const Events own = events;
        auto* drag = new QDrag(this);
        // Until the target has answered that it takes the file, a release cancels the drag.
        x11::DropTargetAnswers answers(own.accepted);
        auto* mime = new QMimeData;
        mime->setUrls({url});
        drag->setMimeData(mime);
        QPixmap image(2, 2);
        image.fill(Qt::transparent);
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(1, 1));
        if (own.started) own.started();
        drag->exec(Qt::CopyAction);
        if (own.ended) own.ended();
    }
};

DragSourceView::DragSourceView() : window_(new Window) {}

DragSourceView::~DragSourceView() { delete window_.data(); }

void DragSourceView::showAt(const std::string& path, x11::Point at, Events events) {
    window_->url = desktop::FileUrls::fileUrl(path);
    window_->events = std::move(events);
    window_->move(logical(at) - QPoint(kSide / 2, kSide / 2));
    window_->show();
    window_->raise();
}

void DragSourceView::remove() {
    window_->url.clear();  // a press that arrives after the load begins nothing
    window_->hide();
}

uint64_t DragSourceView::windowId() { return window_->winId(); }

bool DragSourceView::pointerFree() { return window_->isVisible() && x11::pointerFreeFor(window_->winId()); }

void DragSourceView::cancelDrag() { QDrag::cancel(); }

}  // namespace cratel
