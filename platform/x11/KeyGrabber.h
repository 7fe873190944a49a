#pragma once
// A global key combination: the key is grabbed on the whole screen, whichever program has the
// focus. Interface of the X11 grabber and of the fake that logic tests drive.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/x11/Missing.h"

namespace cratel::x11 {

class KeyGrabber {
public:
    enum class Result {
        grabbed,
        taken,        // another program holds the combination
        unsupported,  // no X server, or no such key on this keyboard
    };
    virtual ~KeyGrabber() = default;

    // Grabs a virtual key code with stored modifier bits, in place of any earlier grab.
    virtual Result grab(uint32_t keyCode, uint32_t modifiers) = 0;
    virtual void ungrab() = 0;
    // The X key symbol name the key types without modifiers ("space", "k"), as desktops write
    // their own shortcuts; none when this keyboard lacks the key.
    virtual std::optional<std::string> keySymbol(uint32_t keyCode) const = 0;
    // What the last unsupported grab lacked.
    virtual Missing missing() const = 0;

    // Called from the event loop once per physical press of the grabbed combination; held
    // keys repeat without calling it again.
    std::function<void()> onPressed;
};

}  // namespace cratel::x11
