#pragma once
// A counted reference to an immutable track. The count lives in the track itself, so a
// reference is one pointer and a track costs no separate control block: a million tracks
// are held by the indexer's table and by every snapshot at once.
#include <cstddef>
#include <utility>

namespace cratel {

class Track;

class TrackPtr {
public:
    TrackPtr() = default;
    TrackPtr(std::nullptr_t) {}  // NOLINT: converts like a null shared pointer
    // Takes a new reference to `track` (which may be null).
    explicit TrackPtr(const Track* track);
    TrackPtr(const TrackPtr& other) : TrackPtr(other.track_) {}
    TrackPtr(TrackPtr&& other) noexcept : track_(std::exchange(other.track_, nullptr)) {}
    TrackPtr& operator=(const TrackPtr& other) {
        TrackPtr(other).swap(*this);
        return *this;
    }
    TrackPtr& operator=(TrackPtr&& other) noexcept {
        TrackPtr(std::move(other)).swap(*this);
        return *this;
    }
    ~TrackPtr();

    const Track* get() const { return track_; }
    const Track& operator*() const { return *track_; }
    const Track* operator->() const { return track_; }
    explicit operator bool() const { return track_ != nullptr; }
    void reset() { TrackPtr().swap(*this); }
    void swap(TrackPtr& other) noexcept { std::swap(track_, other.track_); }

    friend bool operator==(const TrackPtr& a, const TrackPtr& b) { return a.track_ == b.track_; }
    friend bool operator==(const TrackPtr& a, std::nullptr_t) { return a.track_ == nullptr; }

private:
    const Track* track_ = nullptr;
};

}  // namespace cratel
