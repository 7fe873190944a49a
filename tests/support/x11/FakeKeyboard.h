#pragma once
// Fakes of the key grabber and the raw key events for logic tests: a test decides what the
// next grab answers and plays key events by hand.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/x11/KeyGrabber.h"
#include "platform/x11/RawKeyEvents.h"

namespace cratel::x11 {

class FakeKeyGrabber final : public KeyGrabber {
public:
    Result answer = Result::grabbed;                         // of every later grab
    std::optional<std::pair<uint32_t, uint32_t>> held;       // key code and modifiers grabbed now
    int grabs = 0;                                           // grab requests made
    Missing lacks = Missing::xServer;                        // what an unsupported grab lacked

    Result grab(uint32_t keyCode, uint32_t modifiers) override {
        ungrab();
        ++grabs;
        if (answer == Result::grabbed) held = {keyCode, modifiers};
        return answer;
    }
    void ungrab() override { held.reset(); }
    std::map<uint32_t, std::string> symbols{{49, "space"}, {40, "k"}};
    std::optional<std::string> keySymbol(uint32_t keyCode) const override {
        auto it = symbols.find(keyCode);
        return it == symbols.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    Missing missing() const override { return lacks; }
    // The user presses the combination: only a grabbed one reaches the program.
    void press() {
        if (held && onPressed) onPressed();
    }
};

class FakeRawKeyEvents final : public RawKeyEvents {
public:
    bool available = true;
    bool running = false;
    Missing lacks = Missing::xInput21;  // what an unavailable source lacks

    bool start() override { return running = running || available; }
    void stop() override { running = false; }
    Missing missing() override { return available ? Missing::nothing : lacks; }
    void modifiers(uint64_t flags) {
        if (running && onModifiersChanged) onModifiersChanged(flags);
    }
    void keyPress() {
        if (running && onKeyPress) onKeyPress();
    }
};

}  // namespace cratel::x11
