/*
 * Connects handlers to emitted values through shared slots. connect adds a slot and returns a
 * Subscription whose cancel function removes it again; emit copies the slot list under the mutex
 * and calls the handlers from the copy. The cancel function holds weak references only, so Signal
 * and Subscription may be destroyed in either order.
 */
#pragma once
// Subscriptions are owned objects: destroying the Subscription ends the delivery.
// Delivery happens on the thread that emits; callbacks run without any lock held.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace cratel {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
    // both objects might cancel.
    Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            cancel();
            cancel_ = std::move(o.cancel_);
            o.cancel_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() {
        if (cancel_) {
            // Emptied before the call, so a nested or repeated cancel finds nothing to do.
            auto c = std::move(cancel_);
            cancel_ = nullptr;
            c();
        }
    }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(const Args&...)>;

    Subscription connect(Handler handler) {
        auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
        {
            std::lock_guard lock(state_->mutex);
            state_->slots.push_back(slot);
        }
        std::weak_ptr<State> weakState = state_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakState, weakSlot] {
            auto s = weakState.lock();
            auto sl = weakSlot.lock();
            if (!s || !sl) return;
            // Declared after sl, the lock is released first, so the handler and its captures are
            // destroyed outside the mutex.
            std::lock_guard lock(s->mutex);
            sl->alive = false;
            std::erase(s->slots, sl);
        });
    }

    void emit(const Args&... args) const {
        std::vector<std::shared_ptr<Slot>> copy;
        {
            std::lock_guard lock(state_->mutex);
            copy = state_->slots;
        }
        // The copy keeps a handler alive even if it cancels itself while running. One connected
        // during this loop first runs at the next emit.
        for (auto& slot : copy) {
            if (slot->alive) slot->handler(args...);
        }
    }

private:
    struct Slot {
        Handler handler;
        bool alive;
    };
    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<Slot>> slots;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cratel
