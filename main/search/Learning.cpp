/*
 * Keeps a record of picks and stars per track and mirrors it to a JSON file. Records are keyed by
 * canonical path, so spellings with the same canonical form share one, while the path first given
 * is what is saved and returned by boosts(). record(), star(), forget() and reset() each change
 * the entries, raise the version and then save. Loading is all or nothing: one undecodable entry
 * rejects the whole file.
 */
#include "main/search/Learning.h"

#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>

#include "main/core/Prefs.h"
#include "main/index/PathKey.h"

namespace cratel {

using nlohmann::json;

namespace {

constexpr double secondsFrom1970To2001 = 978307200;

double secondsSince2001() {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since1970).count() - secondsFrom1970To2001;
}

// Stops at the maximum, because signed overflow is undefined behaviour.
int64_t plusOne(int64_t v) { return v == std::numeric_limits<int64_t>::max() ? v : v + 1; }

// The parser stores non-negative integers as unsigned, so ordinary counts take the first branch.
// Values above the int64_t maximum are refused, since the cast could turn them negative;
// fractional numbers are refused too.
std::optional<int64_t> integer(const json& v) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(v.get<uint64_t>());
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    return std::nullopt;
}

// "count" and "last" are required. The other fields may be absent, but one that is present with
// the wrong type fails the entry, and with it the load.
std::optional<Learning::Entry> decodeEntry(const json& v) {
    if (!v.is_object()) return std::nullopt;
    Learning::Entry e;
    const auto count = v.find("count");
    const auto last = v.find("last");
    if (count == v.end() || last == v.end() || !last->is_number()) return std::nullopt;
    const auto c = integer(*count);
    if (!c) return std::nullopt;
    e.count = *c;
    e.last = last->get<double>();
    if (const auto s = v.find("streak"); s != v.end()) {
        // Assigns and then tests for presence, not for the value: a streak of 0 is accepted.
        if (!(e.streak = integer(*s))) return std::nullopt;
    }
    if (const auto p = v.find("promoted"); p != v.end()) {
        if (!p->is_number()) return std::nullopt;
        e.promoted = p->get<double>();
    }
    if (const auto p = v.find("pinned"); p != v.end()) {
        if (!p->is_boolean()) return std::nullopt;
        e.pinned = p->get<bool>();
    }
    return e;
}

json encodeEntry(const Learning::Entry& e) {
    json v = {{"count", e.count}, {"last", e.last}};
    // Unset fields are left out instead of written as null, which decodeEntry() would refuse. A
    // missing streak also has its own meaning in record().
    if (e.streak) v["streak"] = *e.streak;
    if (e.promoted) v["promoted"] = *e.promoted;
    if (e.pinned) v["pinned"] = *e.pinned;
    return v;
}

}  // namespace

// `prefs` is held by reference and must outlive this object.
Learning::Learning(std::string filePath, const Prefs& prefs)
    : now(secondsSince2001), prefs_(prefs), file_(std::move(filePath)) {
    load();
}

int64_t Learning::threshold() const { return prefs_.learnThreshold.get(); }

void Learning::load() {
    const std::optional<std::string> bytes = file_.read();
    if (!bytes) return;
    // With exceptions off, malformed text yields a discarded value that is not an object, so it
    // ends in the same rejection as a wrong root type.
    const json root = json::parse(*bytes, nullptr, false);
    std::unordered_map<std::string, Stored> decoded;
    bool ok = root.is_object();
    if (ok) {
        for (const auto& [path, value] : root.items()) {
            const auto e = decodeEntry(value);
            if (!e) {
                ok = false;
                break;
            }
            // Two stored paths with the same canonical form collapse into one; the one visited
            // later wins.
            decoded[PathKey::canonical(path)] = {path, *e};
        }
    }
    if (ok) entries_ = std::move(decoded);
    else file_.rejectContents();
}

void Learning::save() {
    // Starts as an object because a default json value is null: with no entries the file must hold
    // "{}", which load() accepts.
    json root = json::object();
    for (const auto& [key, stored] : entries_) {
        // A path the file cannot hold safely is kept for this run only.
        if (PathKey::storable(stored.path)) root[stored.path] = encodeEntry(stored.entry);
    }
    // dump() throws when a string is not valid UTF-8.
    try {
        (void)file_.write(root.dump());
    } catch (const nlohmann::json::exception&) {
        // Not encodable: keep the state in memory; the next change tries again.
    }
}

// The returned reference survives later insertions, since unordered_map does not move its
// elements, but not the erasure of that entry. A known path keeps the spelling it was first given.
Learning::Entry& Learning::entryFor(const std::string& path, double time) {
    auto [it, added] = entries_.try_emplace(PathKey::canonical(path));
    if (added) {
        it->second.path = path;
        it->second.entry.last = time;
    }
    return it->second.entry;
}

const Learning::Entry* Learning::entry(const std::string& path) const {
    const auto it = entries_.find(PathKey::canonical(path));
    return it == entries_.end() ? nullptr : &it->second.entry;
}

void Learning::record(const std::vector<std::string>& paths) {
    // One timestamp serves the whole batch, so tracks promoted together tie on time. A path listed
    // twice counts as two picks.
    const double time = now();
    const int64_t t = threshold();
    for (const std::string& path : paths) {
        Entry& e = entryFor(path, time);
        const int64_t old = e.count;
        e.count = plusOne(old);
        e.last = time;
        // An entry without a streak that was never promoted counts its whole count as its streak.
        const int64_t base = e.streak ? *e.streak : (e.promoted ? 0 : old);
        e.streak = plusOne(base);
        // With a threshold of 3, a new track's picks give streaks 1, 2 and 3; the third promotes
        // it and sets the streak to 0, so three more are needed to renew the promotion. The total
        // count keeps growing.
        if (*e.streak >= t) {
            e.promoted = time;
            e.streak = 0;
        }
    }
    ++version_;
    save();
}

void Learning::star(const std::vector<std::string>& paths) {
    const double time = now();
    const int64_t t = threshold();
    for (const std::string& path : paths) {
        Entry& e = entryFor(path, time);
        // Taking the larger value means that starring does not lower a count already past the
        // threshold.
        e.count = std::max(e.count, t);
        e.last = time;
        e.promoted = time;
        e.streak = 0;
        e.pinned = true;
    }
    ++version_;
    save();
}

void Learning::forget(const std::vector<std::string>& paths) {
    // The star goes with the entry, and a later pick starts again from a count of 0. Unknown paths
    // are ignored.
    for (const std::string& path : paths) entries_.erase(PathKey::canonical(path));
    ++version_;
    save();
}

void Learning::reset() {
    entries_.clear();
    ++version_;
    save();
}

// A star holds even with learning switched off; a count does so only while it is on. The threshold
// is read at each call, so changing it takes effect without touching the entries.
bool Learning::isStarred(const std::string& path) const {
    const Entry* e = entry(path);
    if (!e) return false;
    if (e->pinned.value_or(false)) return true;
    if (!prefs_.learningEnabled.get()) return false;
    return e->count >= threshold();
}

// Unlike isStarred(), this does not look at whether learning is enabled.
int64_t Learning::learnedCount() const {
    const int64_t t = threshold();
    int64_t n = 0;
    for (const auto& [key, stored] : entries_) {
        if (stored.entry.count >= t || stored.entry.pinned.value_or(false)) ++n;
    }
    return n;
}

std::unordered_map<std::string, double> Learning::boosts(int64_t threshold) const {
    std::unordered_map<std::string, double> out;
    for (const auto& [key, stored] : entries_) {
        const Entry& e = stored.entry;
        // An entry can qualify without a promotion: two picks under a threshold of 5 leave
        // `promoted` unset, and a call with threshold 2 then falls back to the latest pick.
        if (e.count >= threshold || e.pinned.value_or(false)) out[stored.path] = e.promoted.value_or(e.last);
    }
    return out;
}

}  // namespace cratel
