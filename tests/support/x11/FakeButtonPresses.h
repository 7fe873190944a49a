#pragma once
// Button presses that happen when the test says so.
#include "platform/x11/ButtonPresses.h"

namespace cratel::x11 {

class FakeButtonPresses final : public ButtonPresses {
public:
    bool start() override {
        running = true;
        return true;
    }
    void stop() override { running = false; }
    void press(int button = 1) {
        if (running && onPress) onPress(button);
    }
    bool running = false;
};

}  // namespace cratel::x11
