#pragma once
// The indexer's table of tracks keyed by path: one open-addressed array of track references
// and a byte per slot with a few bits of each path's hash, so a lookup compares paths only
// on a likely hit and the table costs some twenty bytes per track. Used on the indexer's
// queue only; finds may run on several threads at once while nobody changes the table.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "main/index/LargeBuffer.h"
#include "main/index/Track.h"

namespace cratel {

class TrackTable {
public:
    TrackTable() = default;
    ~TrackTable();
    TrackTable(TrackTable&& other) noexcept;
    TrackTable& operator=(TrackTable&& other) noexcept;
    TrackTable(const TrackTable&) = delete;
    TrackTable& operator=(const TrackTable&) = delete;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Room for `count` tracks without growing.
    void reserve(size_t count);
    void clear();

    // Null when the path is not in the table.
    const TrackPtr* find(std::string_view path) const;
    // Stores the track under its path, replacing any track there.
    void put(TrackPtr track) {
        const uint64_t h = hashOf(track->path());
        put(std::move(track), h);
    }
    // The same with the path's hash worked out beforehand (by hashOf), perhaps on another thread.
    void put(TrackPtr track, uint64_t hash);
    struct Hashed {
        TrackPtr track;
        uint64_t hash;  // hashOf(track->path())
    };
    // Puts every track of the lists, taken in order, with the result of put() one by one (a
    // later track for a path replaces an earlier one), on several threads. Returns how many
    // tracks replaced one already there.
    size_t putAll(const std::vector<std::vector<Hashed>>& lists);
    static uint64_t hashOf(std::string_view path);
    bool erase(std::string_view path);
    // Removes every track for which `pred(const Track&)` holds; returns how many went.
    template <typename Pred>
    size_t eraseIf(Pred pred) {
        std::vector<TrackPtr> doomed;
        forEach([&](const TrackPtr& t) {
            if (pred(*t)) doomed.push_back(t);
        });
        for (const TrackPtr& t : doomed) erase(t->path());
        return doomed.size();
    }

    template <typename F>
    void forEach(F f) const {
        forEachInBuckets(0, capacity_, f);
    }
    // The tracks of slots [first, last): disjoint ranges may be read by several threads at
    // once while nobody changes the table.
    size_t bucketCount() const { return capacity_; }
    template <typename F>
    void forEachInBuckets(size_t first, size_t last, F f) const {
        for (size_t s = first; s < last; ++s) {
            if (marks_[s]) f(slots_[s]);
        }
    }
    // The slot of an entry that find() or forEach() gave; valid until the table changes.
    size_t slotOf(const TrackPtr* entry) const { return static_cast<size_t>(entry - slots_); }
    // Every track, in the table's own order.
    std::vector<TrackPtr> all() const;

    // Up to `max` tracks whose tags are not read yet. Each call goes on where the last one
    // stopped, so reading a large table batch by batch costs one pass, not one per batch.
    std::vector<TrackPtr> untagged(size_t max);

private:
    static uint8_t mark(uint64_t h) { return static_cast<uint8_t>(0x80 | (h >> 57)); }
    // The slot holding `path`, or the empty slot where it would go.
    size_t probe(std::string_view path, uint64_t h) const;
    void grow(size_t capacity);
    struct RangeResult {
        size_t added = 0, replaced = 0;
        std::vector<const Hashed*> overflow;  // in the lists' order
    };
    RangeResult putInRange(const std::vector<std::vector<Hashed>>& lists, size_t first, size_t last);
    void release();

    // The slots, then the marks, in one block mapped on its own: a million tracks make some
    // 19 MB, which huge pages fill far faster than small ones.
    LargeBuffer storage_;
    TrackPtr* slots_ = nullptr;  // `capacity_` of them, a power of two, or none
    uint8_t* marks_ = nullptr;   // 0: empty; else 0x80 | the top bits of the hash
    size_t capacity_ = 0;
    size_t count_ = 0;
    size_t cursor_ = 0;
};

}  // namespace cratel
