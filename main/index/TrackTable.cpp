#include "main/index/TrackTable.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "platform/dispatch/ParallelFor.h"

namespace cratel {

namespace {
constexpr size_t kSlotsPerRange = 1 << 16;
constexpr size_t kMaxRanges = 64;

// Slots filled at most to three quarters: linear probing stays short.
bool overfull(size_t count, size_t capacity) { return count * 4 > capacity * 3; }
}  // namespace

uint64_t TrackTable::hashOf(std::string_view path) { return std::hash<std::string_view>{}(path); }

TrackTable::~TrackTable() { release(); }

TrackTable::TrackTable(TrackTable&& other) noexcept
    : storage_(std::move(other.storage_)), slots_(std::exchange(other.slots_, nullptr)),
      marks_(std::exchange(other.marks_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      count_(std::exchange(other.count_, 0)), cursor_(std::exchange(other.cursor_, 0)) {}

TrackTable& TrackTable::operator=(TrackTable&& other) noexcept {
    if (this != &other) {
        release();
        storage_ = std::move(other.storage_);
        slots_ = std::exchange(other.slots_, nullptr);
        marks_ = std::exchange(other.marks_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
        cursor_ = std::exchange(other.cursor_, 0);
    }
    return *this;
}

void TrackTable::release() {
    for (size_t s = 0; s < capacity_; ++s) slots_[s].~TrackPtr();
    storage_ = LargeBuffer();
    slots_ = nullptr;
    marks_ = nullptr;
    capacity_ = 0;
}

void TrackTable::reserve(size_t count) {
    size_t capacity = capacity_ == 0 ? 16 : capacity_;
    while (overfull(count, capacity)) capacity *= 2;
    if (capacity != capacity_) grow(capacity);
}

void TrackTable::clear() {
    release();
    count_ = 0;
    cursor_ = 0;
}

size_t TrackTable::probe(std::string_view path, uint64_t h) const {
    const size_t mask = capacity_ - 1;
    const uint8_t m = mark(h);
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        if (marks_[s] == 0) return s;
        if (marks_[s] == m && slots_[s]->path() == path) return s;
    }
}

const TrackPtr* TrackTable::find(std::string_view path) const {
    if (count_ == 0) return nullptr;
    const size_t s = probe(path, hashOf(path));
    return marks_[s] ? &slots_[s] : nullptr;
}

void TrackTable::put(TrackPtr track, uint64_t h) {
    if (capacity_ == 0 || overfull(count_ + 1, capacity_)) reserve(count_ + 1);
    const size_t s = probe(track->path(), h);
    if (!marks_[s]) ++count_;
    marks_[s] = mark(h);
    slots_[s] = std::move(track);
}

// A million tracks of a cache read go in on all cores, each thread filling the slots of its own
// range of home slots: a path's tracks share a home, so each thread meets them in order.
// A probe that would leave its range is put afterwards, on this thread.
size_t TrackTable::putAll(const std::vector<std::vector<Hashed>>& lists) {
    size_t total = 0;
    for (const auto& list : lists) total += list.size();
    if (total == 0) return 0;
    reserve(count_ + total);
    const size_t ranges = std::clamp<size_t>(capacity_ / kSlotsPerRange, 1, kMaxRanges);
    std::vector<RangeResult> results(ranges);
    dispatch::parallelFor(ranges, [&](size_t r) {
        results[r] = putInRange(lists, capacity_ * r / ranges, capacity_ * (r + 1) / ranges);
    });
    size_t replaced = 0;
    for (const RangeResult& result : results) {
        count_ += result.added;
        replaced += result.replaced;
        for (const Hashed* entry : result.overflow) {
            const size_t before = count_;
            put(entry->track, entry->hash);
            replaced += count_ == before;
        }
    }
    return replaced;
}

// Puts the tracks whose home slot lies in [first, last) without reading or writing a slot
// outside it.
TrackTable::RangeResult TrackTable::putInRange(const std::vector<std::vector<Hashed>>& lists, size_t first,
                                               size_t last) {
    const size_t mask = capacity_ - 1;
    RangeResult result;
    for (const auto& list : lists) {
        for (const Hashed& entry : list) {
            size_t s = entry.hash & mask;
            if (s < first || s >= last) continue;
            const uint8_t m = mark(entry.hash);
            while (s < last && marks_[s] != 0 && !(marks_[s] == m && slots_[s]->path() == entry.track->path())) ++s;
            if (s == last) {
                result.overflow.push_back(&entry);
                continue;
            }
            ++(marks_[s] ? result.replaced : result.added);
            marks_[s] = m;
            slots_[s] = entry.track;
        }
    }
    return result;
}

bool TrackTable::erase(std::string_view path) {
    if (count_ == 0) return false;
    const size_t mask = capacity_ - 1;
    size_t hole = probe(path, hashOf(path));
    if (!marks_[hole]) return false;
    slots_[hole].reset();
    marks_[hole] = 0;
    --count_;
    // Moves later members of the run back into the hole, so no search stops short of them.
    for (size_t s = (hole + 1) & mask; marks_[s]; s = (s + 1) & mask) {
        const size_t home = hashOf(slots_[s]->path()) & mask;
        if (((s - home) & mask) < ((s - hole) & mask)) continue;
        slots_[hole] = std::move(slots_[s]);
        marks_[hole] = std::exchange(marks_[s], 0);
        hole = s;
    }
    return true;
}

// A freshly mapped block reads as zeros: every mark in it is empty.
void TrackTable::grow(size_t capacity) {
    LargeBuffer storage(capacity * (sizeof(TrackPtr) + 1));
    if (!storage.ok()) throw std::bad_alloc();
    auto* slots = reinterpret_cast<TrackPtr*>(storage.data());
    for (size_t s = 0; s < capacity; ++s) new (&slots[s]) TrackPtr();
    auto* marks = reinterpret_cast<uint8_t*>(storage.data() + capacity * sizeof(TrackPtr));
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < capacity_; ++i) {
        if (!marks_[i]) continue;
        const uint64_t h = hashOf(slots_[i]->path());
        size_t s = h & mask;
        while (marks[s]) s = (s + 1) & mask;
        marks[s] = mark(h);
        slots[s] = std::move(slots_[i]);
    }
    release();
    storage_ = std::move(storage);
    slots_ = slots;
    marks_ = marks;
    capacity_ = capacity;
    cursor_ = 0;
}

std::vector<TrackPtr> TrackTable::all() const {
    // Each reference taken touches its track: a million of them are taken by several threads,
    // each over its own range of slots, counted first so the ranges know where to write.
    const size_t ranges = std::clamp<size_t>(capacity_ / kSlotsPerRange, 1, kMaxRanges);
    std::vector<size_t> starts(ranges + 1, 0);
    const auto rangeOf = [&](size_t r) { return std::pair(capacity_ * r / ranges, capacity_ * (r + 1) / ranges); };
    dispatch::parallelFor(ranges, [&](size_t r) {
        const auto [first, last] = rangeOf(r);
        starts[r + 1] = static_cast<size_t>(std::count_if(marks_ + first, marks_ + last, [](uint8_t m) { return m != 0; }));
    });
    for (size_t r = 0; r < ranges; ++r) starts[r + 1] += starts[r];
    std::vector<TrackPtr> out(count_);
    dispatch::parallelFor(ranges, [&](size_t r) {
        const auto [first, last] = rangeOf(r);
        size_t at = starts[r];
        forEachInBuckets(first, last, [&](const TrackPtr& t) { out[at++] = t; });
    });
    return out;
}

std::vector<TrackPtr> TrackTable::untagged(size_t max) {
    std::vector<TrackPtr> out;
    const size_t capacity = capacity_;
    if (count_ == 0 || max == 0) return out;
    for (size_t step = 0; step < capacity; ++step) {
        const size_t s = (cursor_ + step) % capacity;
        if (!marks_[s] || slots_[s]->tagged()) continue;
        out.push_back(slots_[s]);
        if (out.size() == max) {
            cursor_ = s + 1;
            return out;
        }
    }
    return out;
}

}  // namespace cratel
