#include "platform/x11/ServerGrab.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace cratel::x11 {

namespace {

// Qt's own connection, so the requests Qt makes while the grab lasts fall inside it.
xcb_connection_t* qtConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

ServerGrab::ServerGrab() {
    auto* c = qtConnection();
    if (!c) return;
    xcb_grab_server(c);
    connection_ = c;
}

ServerGrab::~ServerGrab() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    if (!c) return;
    xcb_ungrab_server(c);
    xcb_flush(c);
}

}  // namespace cratel::x11
