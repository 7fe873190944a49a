/*
 * Turns key names, key codes and pointer actions into XTest requests on one display connection
 * held for the object's lifetime. Named keys are translated in key() and then take the same path
 * as keys given by code. Requests are flushed as they are made, since Xlib would otherwise hold
 * them in its buffer. The connection must have opened, which ok() tells, before an event is sent.
 */
#include "support/ui/FakeInput.h"

#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace cratel::testing {

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
    if (display_) XCloseDisplay(display_);
}

void FakeInput::key(const std::string& name, bool down) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    // An unknown name and a symbol that no key of the current keymap carries both arrive here as
    // 0, which is not a valid key code.
    if (keycode == 0) throw std::invalid_argument("no key for " + name);
    code(keycode, down);
}

void FakeInput::code(int keycode, bool down) {
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
    XFlush(display_);
}

void FakeInput::pressCode(int keycode) { code(keycode, true); }
void FakeInput::releaseCode(int keycode) { code(keycode, false); }

void FakeInput::press(const std::string& key) { this->key(key, true); }
void FakeInput::release(const std::string& key) { this->key(key, false); }
void FakeInput::tap(const std::string& key) {
    press(key);
    release(key);
}

void FakeInput::moveTo(int x, int y) {
    // Screen -1 stands for the screen the pointer is on now.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

void FakeInput::pressButton(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(display_);
}

void FakeInput::releaseButton(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(display_);
}

void FakeInput::click(int x, int y, int button) {
    moveTo(x, y);
    pressButton(button);
    releaseButton(button);
}

}  // namespace cratel::testing
