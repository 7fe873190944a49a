#pragma once
// The pointer for logic tests: a mouse that records what it was told, and raw presses played
// by hand.
#include <vector>

#include "platform/x11/RawButtonEvents.h"
#include "platform/x11/SyntheticMouse.h"

namespace cratel::x11 {

class FakeSyntheticMouse final : public SyntheticMouse {
public:
    enum class Act { move, press, release, warp };
    struct Step {
        Act act;
        Point at;  // where the pointer was after the step
        bool operator==(const Step&) const = default;
    };

    bool present = true;
    Missing lacks = Missing::xTest;  // what an absent mouse lacks
    Point position{};
    std::vector<Step> steps;

    Missing missing() const override { return present ? Missing::nothing : lacks; }
    void move(Point to) override { record(Act::move, to); }
    void press() override { record(Act::press, position); }
    void release() override { record(Act::release, position); }
    std::optional<Point> cursor() const override {
        if (!present) return std::nullopt;
        return position;
    }
    void warp(Point to) override { record(Act::warp, to); }

private:
    void record(Act act, Point at) {
        position = at;
        steps.push_back({act, at});
    }
};

class FakeRawButtonEvents final : public RawButtonEvents {
public:
    bool available = true;
    bool running = false;

    bool start() override { return running = running || available; }
    void stop() override { running = false; }
    void leftPress(Point at, uint64_t window = 0) {
        if (running && onLeftPress) onLeftPress(at, window);
    }
};

}  // namespace cratel::x11
