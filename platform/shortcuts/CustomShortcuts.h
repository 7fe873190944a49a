#pragma once
// The desktop's own list of keyboard shortcuts that run a command, as its
// keyboard settings show them: where a program that cannot hold a global key
// itself (a Wayland session without the GlobalShortcuts portal) asks the
// desktop to run it. Interface of GNOME's list and of the fake that tests use.
#include <optional>
#include <string>

namespace cratel::shortcuts {

class CustomShortcuts {
public:
    struct Entry {
        std::string name;
        std::string command;
        std::string binding;  // GTK accelerator text, "<Alt>space"
    };
    virtual ~CustomShortcuts() = default;

    // This desktop keeps such a list and it can be written.
    virtual bool available() const = 0;
    // Adds the entry, or changes the one that already runs `entry.command`, so
    // pressing the button twice never leaves two. False when the list could not
    // be written.
    virtual bool put(const Entry& entry) = 0;
    // The entry that runs `command`, if there is one.
    virtual std::optional<Entry> find(const std::string& command) const = 0;
};

}  // namespace cratel::shortcuts
