#pragma once
// Real input events through XTest on a connection of its own, as a user's keyboard and mouse
// would make them: the program under test cannot tell them from hardware events.
#include <X11/Xlib.h>

#include <string>

namespace cratel::testing {

class FakeInput {
public:
    FakeInput();  // on $DISPLAY
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Keys by keysym name ("space", "Alt_L", "Super_L", "k", "Escape").
    void press(const std::string& key);
    void release(const std::string& key);
    void tap(const std::string& key);
    // Keys by X key code, for keys the keymap gives no symbol of their own (F13 to F20).
    void pressCode(int keycode);
    void releaseCode(int keycode);
    void moveTo(int x, int y);
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    void click(int x, int y, int button = 1);
    Display* display() const { return display_; }

private:
    void key(const std::string& name, bool down);
    void code(int keycode, bool down);
    Display* display_ = nullptr;
};

}  // namespace cratel::testing
