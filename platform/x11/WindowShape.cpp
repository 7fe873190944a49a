/*
 * Sends window background and bounding shape requests over Qt's own Xlib display and flushes each
 * at once. Both functions do nothing when the platform is not xcb.
 */
#include "platform/x11/WindowShape.h"

#include <QGuiApplication>

#include <vector>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace cratel::x11 {

namespace {

Display* qtDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

void setUncoveredColor(WId window, const QColor& color, bool alphaVisual) {
    Display* display = qtDisplay();
    if (!display) return;
    // A 32-bit visual takes premultiplied ARGB; a 24-bit one the colour alone.
    const QRgb premultiplied = qPremultiply(color.rgba());
    // Red at alpha 128 becomes 0x80800000 on a 32-bit visual and 0xFF0000 on a 24-bit one.
    const unsigned long pixel = alphaVisual ? premultiplied : (color.rgb() & 0xFFFFFFu);
    // This repaints nothing by itself; the server uses the pixel for areas exposed later.
    XSetWindowBackground(display, window, pixel);
    XFlush(display);
}

bool setWindowShape(WId window, const QRegion& shape) {
    Display* display = qtDisplay();
    if (!display) return false;
    std::vector<XRectangle> rects;
    for (const QRect& r : shape)
        rects.push_back({short(r.x()), short(r.y()), static_cast<unsigned short>(r.width()),
                         static_cast<unsigned short>(r.height())});
    // YXBanded promises the server the order in which QRegion yields its rectangles. An empty
    // region sends none and leaves nothing of the window showing.
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
    XFlush(display);
    return true;
}

}  // namespace cratel::x11
