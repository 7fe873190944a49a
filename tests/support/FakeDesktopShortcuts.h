#pragma once
// Fakes of the desktop's shortcut services: the GlobalShortcuts portal, which
// answers when the test says so, and a list of custom keyboard shortcuts kept
// in memory.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/shortcuts/CustomShortcuts.h"
#include "platform/shortcuts/GlobalShortcuts.h"

namespace cratel::testing {

class FakeGlobalShortcuts final : public shortcuts::GlobalShortcuts {
public:
    // Every bind asked for, as "trigger|description"; "unbind" for a release.
    std::vector<std::string> calls;
    std::optional<std::string> bound;  // the trigger asked for now

    void bind(const std::string& trigger, const std::string& description) override {
        calls.push_back(trigger + "|" + description);
        bound = trigger;
    }
    void unbind() override {
        calls.push_back("unbind");
        bound.reset();
        granted = std::string();
    }
    // The user presses what the desktop granted.
    void press() {
        if (bound && onActivated) onActivated();
    }
};

class FakeCustomShortcuts final : public shortcuts::CustomShortcuts {
public:
    bool writable = true;
    std::vector<Entry> entries;

    bool available() const override { return true; }
    bool put(const Entry& entry) override {
        if (!writable) return false;
        auto same =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.command == entry.command; });
        if (same != entries.end()) *same = entry;
        else entries.push_back(entry);
        return true;
    }
    std::optional<Entry> find(const std::string& command) const override {
        for (const Entry& e : entries)
            if (e.command == command) return e;
        return std::nullopt;
    }
};

}  // namespace cratel::testing
