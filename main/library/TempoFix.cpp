/*
 * Keeps the user's halvings and doublings of track tempos in memory and in a JSON store. The
 * constructor loads the map once; change and reset edit it under lock_ and then call save, while
 * apply and isFixed look entries up through entry. A correction counts only while the track's base
 * tempo equals the one it was made for, so a newly measured tempo is shown uncorrected.
 */
#include "main/library/TempoFix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "main/core/AppPaths.h"
#include "main/index/PathKey.h"
#include "platform/files/StoreFile.h"

namespace cratel {

namespace {

constexpr double minShown = 1, maxShown = 9990;     // 0.1 to 999.0 BPM
constexpr double minChanged = 400, maxChanged = 4000;  // 40.0 to 400.0 BPM

// Paths that are canonically equivalent are one key.
std::string keyOf(const std::string& path) { return PathKey::canonical(path); }

// bpm × 2^steps; steps beyond ±64 already pass every limit, so they are cut there.
double scaled(double bpm, int64_t steps) {
    // One step down turns 1280 (128.0 BPM) into 640. The clamp also makes the cast from 64 bits to
    // int lossless.
    return std::ldexp(bpm, static_cast<int>(std::clamp<int64_t>(steps, -64, 64)));
}

}  // namespace

TempoFix& TempoFix::shared() {
    static TempoFix fix([] { return AppPaths::supportFile("tempo-fixes.json"); });
    return fix;
}

TempoFix::TempoFix(const std::function<std::string()>& file) : store_(file()) {
    const std::optional<std::string> bytes = store_.read();
    if (!bytes) return;
    if (auto decoded = decode(*bytes)) entries_ = std::move(*decoded);
    else store_.rejectContents();  // kept aside at the next save, not overwritten
}

std::optional<TempoFix::Entry> TempoFix::entry(const std::string& path) const {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(keyOf(path));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

uint16_t TempoFix::apply(uint16_t bpm, const std::string& path) const {
    if (bpm == 0) return 0;
    const auto e = entry(path);
    if (!e || e->base != bpm || e->steps == 0) return bpm;
    // Rounded to whole tenths: 1745 halved is 872.5 and shows as 873. The limits also keep the
    // result within uint16_t.
    const double shown = std::clamp(std::round(scaled(bpm, e->steps)), minShown, maxShown);
    return static_cast<uint16_t>(shown);
}

bool TempoFix::isFixed(const std::string& path, uint16_t base) const {
    const auto e = entry(path);
    return e && e->steps != 0 && e->base == base;
}

void TempoFix::change(const std::string& path, uint16_t base, int64_t by) {
    if (base == 0) return;
    {
        std::lock_guard guard(lock_);
        const std::string key = keyOf(path);
        const auto it = entries_.find(key);
        // Steps made for another base are not carried over; counting starts again at 0.
        const int64_t cur = it != entries_.end() && it->second.base == base ? it->second.steps : 0;
        int64_t steps = cur;
        int64_t x = 0;
        if (!__builtin_add_overflow(cur, by, &x)) {
            const double v = scaled(base, x);
            // A result out of range leaves the steps as they were: from base 1740, one doubling
            // gives 3480 and is taken, a second gives 6960 and is refused.
            if (v >= minChanged && v <= maxChanged) steps = x;
        }
        // Zero steps means no correction, so the entry goes. This also clears an entry left from
        // another base when the new change is refused.
        if (steps == 0) entries_.erase(key);
        else entries_[key] = Entry{base, steps};
    }
    // save locks the same non-recursive mutex, so the block above must have released it.
    save();
}

void TempoFix::reset(const std::vector<std::string>& paths) {
    {
        std::lock_guard guard(lock_);
        for (const auto& path : paths) entries_.erase(keyOf(path));
    }
    save();
}

void TempoFix::save() const {
    std::map<std::string, Entry> copy;
    {
        std::lock_guard guard(lock_);
        // Copied under the lock so that encoding and writing the file do not hold up lookups.
        copy = entries_;
    }
    (void)store_.write(encode(copy));
}

std::string TempoFix::encode(const std::map<std::string, Entry>& entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [path, e] : entries) {
        // A path that cannot be stored keeps its correction in memory but is left out of the file.
        if (PathKey::storable(path)) object[path] = {{"base", e.base}, {"steps", e.steps}};
    }
    return object.dump();
}

std::optional<std::map<std::string, TempoFix::Entry>> TempoFix::decode(std::string_view json) {
    // With exceptions off, broken JSON gives a discarded value, which is not an object.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    std::map<std::string, Entry> entries;
    for (const auto& [path, value] : object.items()) {
        // One bad entry rejects the whole store, so a damaged file is never loaded in part.
        if (!value.is_object()) return std::nullopt;
        const auto base = value.find("base"), steps = value.find("steps");
        if (base == value.end() || steps == value.end()) return std::nullopt;
        if (!base->is_number_integer() || !steps->is_number_integer()) return std::nullopt;
        // The parser keeps non-negative numbers as unsigned, so both forms are checked before the
        // narrowing cast below.
        if (base->is_number_unsigned() ? base->get<uint64_t>() > 65535
                                       : (base->get<int64_t>() < 0 || base->get<int64_t>() > 65535)) {
            return std::nullopt;
        }
        if (steps->is_number_unsigned() && steps->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        entries[keyOf(path)] = Entry{static_cast<uint16_t>(base->get<int64_t>()), steps->get<int64_t>()};
    }
    return entries;
}

}  // namespace cratel
