#pragma once
// What the DJ programs know about each file. (Interface outline; the service replaces it.)
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace cratel {

class LibraryNames {
public:
    using TextMap = std::unordered_map<std::string, std::string>;
    struct Tempo {
        uint16_t bpm = 0;  // tenths; 0 unknown
        std::string key;   // "" unknown
    };

    static LibraryNames& shared();

    // The published maps (every non-ASCII path under its NFC and NFD spelling). Any thread.
    std::shared_ptr<const TextMap> names() const;
    std::shared_ptr<const TextMap> comments() const;
    Tempo tempo(const std::string& path) const;
};

}  // namespace cratel
