/*
 * Folds entries into one slot per canonical path, then expands the slots into a new map at each
 * getter call. index_ holds positions in slots_, which stay right when the vector grows. Call
 * order alone decides who wins, so the weakest source must be added first.
 */
#include "main/library/LibraryMerge.h"

#include <algorithm>

#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel {

namespace {

bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string LibraryMerge::canonical(const std::string& path) {
    if (isAscii(path) || !text::isValidUtf8(path)) return path;
    return text::nfc(path);
}

void LibraryMerge::add(std::vector<LibraryNames::Entry>&& entries) {
    for (auto& e : entries) {
        const bool hasTempo = e.bpm != 0 || !e.key.empty();
        // An entry with nothing to tell makes no slot; a bpm of 0 and an empty key count as
        // unknown.
        if (!e.name && !e.comment && !hasTempo) continue;
        // The size is the position a new slot is about to get; for a known path it is ignored.
        auto [it, added] = index_.try_emplace(canonical(e.path), slots_.size());
        if (added) slots_.push_back(Slot{std::move(e.path), {}, {}, {}});
        Slot& slot = slots_[it->second];
        // Only filled fields overwrite: name A with bpm 120, followed by name B with bpm 0, leaves
        // B and 120.
        if (e.name) slot.name = std::move(e.name);
        if (e.comment) slot.comment = std::move(e.comment);
        if (e.bpm != 0) slot.tempo.bpm = e.bpm;
        if (!e.key.empty()) slot.tempo.key = std::move(e.key);
    }
}

// `value(slot)` gives a pointer to the slot's value, or nullptr when it has none.
template <typename Map, typename Value>
std::shared_ptr<const Map> LibraryMerge::expanded(Value value) const {
    // The map is built anew, so a later add() cannot change one already handed out.
    auto map = std::make_shared<Map>();
    map->reserve(slots_.size());
    for (const Slot& slot : slots_) {
        const auto* v = value(slot);
        if (!v) continue;
        (*map)[slot.spelling] = *v;
        // These spellings have no other form that could be looked up, so one key is enough.
        if (isAscii(slot.spelling) || !text::isValidUtf8(slot.spelling)) continue;
        (*map)[text::nfc(slot.spelling)] = *v;
        (*map)[text::nfd(slot.spelling)] = *v;
    }
    return map;
}

std::shared_ptr<const LibraryNames::TextMap> LibraryMerge::names() const {
    return expanded<LibraryNames::TextMap>([](const Slot& s) { return s.name ? &*s.name : nullptr; });
}

std::shared_ptr<const LibraryNames::TextMap> LibraryMerge::comments() const {
    return expanded<LibraryNames::TextMap>([](const Slot& s) { return s.comment ? &*s.comment : nullptr; });
}

std::shared_ptr<const LibraryNames::TempoMap> LibraryMerge::tempo() const {
    return expanded<LibraryNames::TempoMap>([](const Slot& s) {
        return s.tempo.bpm != 0 || !s.tempo.key.empty() ? &s.tempo : nullptr;
    });
}

}  // namespace cratel
