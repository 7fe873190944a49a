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

    // Delivers to subscribers first, then stores: subscribers may compare with get().
    void set(T value) {
        willSet_.emit(value);
        value_ = std::move(value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // `handler` runs now with the current value, then on every assignment.
    Subscription subscribe(std::function<void(const T&)> handler) {
        handler(value_);
        return willSet_.connect(std::move(handler));
    }
    // Only later assignments.
    Subscription subscribeChanges(std::function<void(const T&)> handler) {
        return willSet_.connect(std::move(handler));
    }

private:
    T value_{};
    Signal<T> willSet_;
};

}  // namespace cratel
