#include "platform/x11/X11Keyboard.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

namespace cratel::x11 {

X11Keyboard& X11Keyboard::shared() {
    // Never destroyed: the shortcut stays grabbed for the whole run.
    static X11Keyboard* keyboard = new X11Keyboard();
    return *keyboard;
}

X11Keyboard::X11Keyboard() : grabber_(connection_), raw_(connection_) {}

Keymap X11Keyboard::applicationKeymap() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Under the offscreen platform the interface exists but has no display.
    return Keymap::read(app ? app->display() : nullptr);
}

}  // namespace cratel::x11
