#include "main/index/TrackTable.h"

#include <algorithm>
#include <functional>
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

void TrackTable::reserve(size_t count) {
    size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (overfull(count, capacity)) capacity *= 2;
    if (capacity != slots_.size()) grow(capacity);
}

void TrackTable::clear() {
    std::vector<TrackPtr>().swap(slots_);
    std::vector<uint8_t>().swap(marks_);
    count_ = 0;
    cursor_ = 0;
}

size_t TrackTable::probe(std::string_view path, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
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
    if (slots_.empty() || overfull(count_ + 1, slots_.size())) reserve(count_ + 1);
    const size_t s = probe(track->path(), h);
    if (!marks_[s]) ++count_;
    marks_[s] = mark(h);
    slots_[s] = std::move(track);
}

bool TrackTable::erase(std::string_view path) {
    if (count_ == 0) return false;
    const size_t mask = slots_.size() - 1;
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

void TrackTable::grow(size_t capacity) {
    std::vector<TrackPtr> old = std::exchange(slots_, std::vector<TrackPtr>(capacity));
    std::vector<uint8_t> oldMarks = std::exchange(marks_, std::vector<uint8_t>(capacity, 0));
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < old.size(); ++i) {
        if (!oldMarks[i]) continue;
        const uint64_t h = hashOf(old[i]->path());
        size_t s = h & mask;
        while (marks_[s]) s = (s + 1) & mask;
        marks_[s] = mark(h);
        slots_[s] = std::move(old[i]);
    }
    cursor_ = 0;
}

std::vector<TrackPtr> TrackTable::all() const {
    // Each reference taken touches its track: a million of them are taken by several threads,
    // each over its own range of slots, counted first so the ranges know where to write.
    const size_t ranges = std::clamp<size_t>(slots_.size() / kSlotsPerRange, 1, kMaxRanges);
    std::vector<size_t> starts(ranges + 1, 0);
    const auto rangeOf = [&](size_t r) { return std::pair(slots_.size() * r / ranges, slots_.size() * (r + 1) / ranges); };
    dispatch::parallelFor(ranges, [&](size_t r) {
        const auto [first, last] = rangeOf(r);
        starts[r + 1] = static_cast<size_t>(std::count_if(marks_.begin() + first, marks_.begin() + last,
                                                          [](uint8_t m) { return m != 0; }));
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
    const size_t capacity = slots_.size();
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
