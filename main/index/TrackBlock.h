#pragma once
// Room for the tracks of one cache read, carved from blocks mapped on their own: a restart
// makes a million tracks at once, and a heap block each (the allocator growing its heap a
// page at a time, each page faulted in alone) cost most of the time until the first search.
// A block is aligned to its size, so a track finds its block from its own address; it counts
// its live tracks and goes back to the system with the last one. One survivor keeps its
// whole block: meant for tracks that mostly live as long as each other.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cratel {

class TrackBlock {
public:
    static constexpr size_t kBytes = size_t(2) << 20;

    // Carves from one block at a time, on one thread; a block in use is kept until the
    // carver moves on, then lives as long as its tracks.
    class Carver {
    public:
        Carver() = default;
        ~Carver();
        Carver(const Carver&) = delete;
        Carver& operator=(const Carver&) = delete;
        // Room for `bytes`, 8-aligned, counted as one live track of its block; null when the
        // size does not fit a block or no memory can be mapped (take a heap block instead).
        void* carve(size_t bytes);

    private:
        TrackBlock* block_ = nullptr;
    };

    // The track at `at` is gone: the block goes with its last one.
    static void release(const void* at);

private:
    static TrackBlock* create();
    void drop();

    std::atomic<uint32_t> live_{1};  // tracks, plus one while a carver uses the block
    size_t used_;
};

}  // namespace cratel
