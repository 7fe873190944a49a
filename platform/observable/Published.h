#pragma once
// An observable value. Every assignment is delivered, also of an equal value;
// a new subscriber first receives the current value (skip it to see changes only).
#include "platform/observable/Signal.h"

namespace cratel {

template <typename T>
class Published {
public:
    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Stores first, then delivers: a subscriber that reads get() sees the value it is given.
    void set(T value) {
        value_ = std::move(value);
        changed_.emit(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // `handler` runs now with the current value, then on every assignment.
    Subscription subscribe(std::function<void(const T&)> handler) {
        handler(value_);
        return changed_.connect(std::move(handler));
    }
    // Only later assignments.
    Subscription subscribeChanges(std::function<void(const T&)> handler) {
        return changed_.connect(std::move(handler));
    }

private:
    T value_{};
    Signal<T> changed_;
};

}  // namespace cratel
