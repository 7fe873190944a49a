/*
 * Keeps the pinned paths in one list and their canonical keys in a second, and mirrors the paths
 * to a JSON array of strings. The constructor loads both lists once; pin and unpin then change
 * them in step, since an index must mean the same pin in both, and hand over to save. Lookups
 * compare keys only, so two spellings with one canonical form are one pin, listed under the
 * spelling that came first.
 */
#include "main/search/Pins.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "main/core/AppPaths.h"
#include "main/index/PathKey.h"

namespace cratel {

using nlohmann::json;

namespace {
std::unique_ptr<Pins>& sharedSlot() {
    static std::unique_ptr<Pins> slot;
    return slot;
}
}  // namespace

Pins& Pins::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<Pins>(AppPaths::supportFile("pins.json"));
    return *slot;
}

Pins::Pins(std::string filePath) : file_(std::move(filePath)) { load(); }

void Pins::load() {
    const std::optional<std::string> bytes = file_.read();
    if (!bytes) return;
    const json root = json::parse(*bytes, nullptr, false);
    const bool ok = root.is_array() && std::all_of(root.begin(), root.end(), [](const json& v) { return v.is_string(); });
    // A failed parse yields a discarded value instead of throwing, and that is not an array. A
    // single entry that is not a string rejects the whole file, and the list stays empty.
    if (!ok) {
        file_.rejectContents();
        return;
    }
    for (const json& v : root) {
        paths_.push_back(v.get<std::string>());
        keys_.push_back(PathKey::canonical(paths_.back()));
    }
}

void Pins::save() {
    json root = json::array();
    for (const std::string& path : paths_) {
        // A path the file cannot hold safely is kept for this run only.
        if (PathKey::storable(path)) root.push_back(path);
    }
    try {
        (void)file_.write(root.dump());
    } catch (const nlohmann::json::exception&) {
        // Not encodable: keep the state in memory; the next change tries again.
    }
}

void Pins::pin(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::string key = PathKey::canonical(path);
        // keys_ grows inside this loop, so a path given twice in one call is added once.
        if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) continue;
        paths_.push_back(path);
        keys_.push_back(std::move(key));
    }
    save();
}

void Pins::unpin(const std::vector<std::string>& paths) {
    std::vector<std::string> gone;
    for (const std::string& path : paths) gone.push_back(PathKey::canonical(path));
    const size_t before = paths_.size();
    size_t kept = 0;
    for (size_t i = 0; i < paths_.size(); ++i) {
        if (std::find(gone.begin(), gone.end(), keys_[i]) != gone.end()) continue;
        // Skips moving an entry onto itself, which could lose its string. Unpinning b from a, b, c
        // moves c from index 2 to 1 and ends with kept at 2.
        if (kept != i) {
            paths_[kept] = std::move(paths_[i]);
            keys_[kept] = std::move(keys_[i]);
        }
        ++kept;
    }
    paths_.resize(kept);
    keys_.resize(kept);
    if (kept != before) save();
}

bool Pins::contains(const std::string& path) const {
    const std::string key = PathKey::canonical(path);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

}  // namespace cratel
