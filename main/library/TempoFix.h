#pragma once
// The user's per-track tempo corrections: a number of doublings or halvings, bound to the
// base tempo it was made for, kept in "tempo-fixes.json". Tempos are tenths of a BPM.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/StoreFile.h"

namespace cratel {

class TempoFix {
public:
    struct Entry {
        uint16_t base = 0;
        int64_t steps = 0;
        bool operator==(const Entry&) const = default;
    };

    static TempoFix& shared();
    // Reads the store from `file()`. A file that does not decode counts as absent and is
    // moved aside at the first save; a vanished support folder is made anew when saving.
    explicit TempoFix(const std::function<std::string()>& file);

    // The tempo to show for `bpm` (0 stays 0).
    uint16_t apply(uint16_t bpm, const std::string& path) const;
    bool isFixed(const std::string& path, uint16_t base) const;
    // Moves the correction `by` steps when the result stays within 40 to 400 BPM; saves.
    void change(const std::string& path, uint16_t base, int64_t by);
    void reset(const std::vector<std::string>& paths);

    std::optional<Entry> entry(const std::string& path) const;

    // The stored form; none when the text is not a valid store.
    static std::optional<std::map<std::string, Entry>> decode(std::string_view json);
    static std::string encode(const std::map<std::string, Entry>& entries);

private:
    void save() const;

    mutable StoreFile store_;
    mutable std::mutex lock_;
    std::map<std::string, Entry> entries_;  // keyed by the path's NFC spelling
};

}  // namespace cratel
