#pragma once
// Which tracks the user picks (drags out or loads to a deck) and stars. A track picked
// Prefs::learnThreshold times since its last promotion is promoted; the search puts up to
// `slots` learned or starred matches on top, the most recently promoted first. Kept in
// "learning.json" in the support folder, read once and written whole after every change.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/StoreFile.h"

namespace cratel {

class Prefs;

class Learning {
public:
    struct Entry {
        int64_t count = 0;               // picks; a star raises it to at least the threshold
        double last = 0;                 // latest pick or star, seconds since 2001-01-01 UTC
        std::optional<int64_t> streak;   // picks since the latest promotion
        std::optional<double> promoted;  // latest promotion or star
        std::optional<bool> pinned;      // true: starred (unrelated to Pins)
    };

    static constexpr int slots = 3;

    // Loads the store kept in `filePath`; the threshold and whether learning is on are `prefs`'.
    Learning(std::string filePath, const Prefs& prefs);

    void record(const std::vector<std::string>& paths);
    void star(const std::vector<std::string>& paths);
    void forget(const std::vector<std::string>& paths);
    void reset();

    bool isStarred(const std::string& path) const;
    int64_t learnedCount() const;
    // Path to promotion time (or latest pick) of every entry with count >= threshold or a star.
    std::unordered_map<std::string, double> boosts(int64_t threshold) const;
    int64_t version() const { return version_; }

    const Entry* entry(const std::string& path) const;

    // The current time in seconds since 2001-01-01 UTC; tests replace it.
    std::function<double()> now;

private:
    struct Stored {
        std::string path;  // as first given; the map key is its canonical form
        Entry entry;
    };

    int64_t threshold() const;
    void load();
    void save();
    Entry& entryFor(const std::string& path, double time);

    const Prefs& prefs_;
    StoreFile file_;
    std::unordered_map<std::string, Stored> entries_;
    int64_t version_ = 0;
};

}  // namespace cratel
