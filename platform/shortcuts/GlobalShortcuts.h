#pragma once
// A shortcut that the desktop itself watches for, whichever window has the
// keyboard: how a program gets a global shortcut in a Wayland session, where it
// can grab no key. The desktop decides which keys it gets (it may ask the user)
// and reports what it granted. Interface of the GlobalShortcuts portal and of
// the fake that tests drive. Main thread only.
#include <functional>
#include <string>

#include "platform/observable/Published.h"

namespace cratel::shortcuts {

class GlobalShortcuts {
public:
    enum class Availability {
        unknown,      // still asking the desktop
        unavailable,  // the desktop offers no such service
        available,
    };
    virtual ~GlobalShortcuts() = default;

    // Asks for the one shortcut, `trigger` in freedesktop shortcut text
    // ("ALT+space"), in place of the one asked for before; `description` is what
    // the desktop shows the user. Asked before the desktop has answered whether
    // it offers the service, it is asked once it has.
    virtual void bind(const std::string& trigger, const std::string& description) = 0;
    // Gives the shortcut back: activations stop.
    virtual void unbind() = 0;

    Published<Availability> availability{Availability::unknown};
    // The desktop's description of the keys it granted ("Alt+Space"); empty when
    // it has granted none (not answered yet, refused, or the user chose no keys).
    Published<std::string> granted{std::string()};
    // The granted keys were pressed.
    std::function<void()> onActivated;
};

}  // namespace cratel::shortcuts
