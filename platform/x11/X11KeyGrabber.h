#pragma once
// The key grabber on X11: a passive grab of the key on the root window, once for each
// combination of Caps Lock and Num Lock so that neither lock stops the shortcut. The grab
// requests are checked: when another program holds any of them, nothing stays grabbed.
// Under Xwayland the grab holds too, but only X programs' keys reach it: it fires while an X
// window (a DJ program under Wine) has the keyboard.
#include "platform/observable/Signal.h"
#include "platform/x11/KeyGrabber.h"

typedef union _XEvent XEvent;

namespace cratel::x11 {

class XConnection;

class X11KeyGrabber final : public KeyGrabber {
public:
    explicit X11KeyGrabber(XConnection& connection);
    ~X11KeyGrabber() override;

    Result grab(uint32_t keyCode, uint32_t modifiers) override;
    void ungrab() override;
    std::optional<std::string> keySymbol(uint32_t keyCode) const override;
    Missing missing() const override { return missing_; }

private:
    void onEvent(XEvent* event);

    XConnection& connection_;
    Subscription events_;
    uint8_t keycode_ = 0;  // 0: nothing grabbed
    unsigned modifiers_ = 0;
    unsigned lockMasks_[4] = {};
    unsigned relevantMask_ = 0;
    bool down_ = false;
    Missing missing_ = Missing::nothing;
};

}  // namespace cratel::x11
