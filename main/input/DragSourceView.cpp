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

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/desktop/FileUrls.h"
#include "platform/x11/DropTargetAnswers.h"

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

// A grab of the pointer for our window, let go at once, tells whether another program holds
// it. Asked of the X server itself: Qt's own grab call reports success whatever the answer.
bool DragSourceView::pointerFree() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window_->isVisible()) return false;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, static_cast<xcb_window_t>(window_->winId()), events, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (free) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    return free;
}

void DragSourceView::cancelDrag() { QDrag::cancel(); }

}  // namespace cratel
