#pragma once
// Merges what several library files say about each path, field by field, the later file
// winning; paths that are canonically equivalent (NFC and NFD spellings) are one path.
// The maps it gives hold each non-ASCII path under its own, its NFC and its NFD spelling,
// so a byte-wise lookup finds it whichever form the file system reports.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "main/library/LibraryNames.h"

namespace cratel {

class LibraryMerge {
public:
    // The spelling that canonically equivalent paths share (NFC); ASCII and text that is
    // not UTF-8 stay as they are.
    static std::string canonical(const std::string& path);

    void add(std::vector<LibraryNames::Entry>&& entries);

    std::shared_ptr<const LibraryNames::TextMap> names() const;
    std::shared_ptr<const LibraryNames::TextMap> comments() const;
    std::shared_ptr<const LibraryNames::TempoMap> tempo() const;

private:
    struct Slot {
        std::string spelling;  // as first met
        std::optional<std::string> name, comment;
        LibraryNames::Tempo tempo;
    };
    template <typename Map, typename Value>
    std::shared_ptr<const Map> expanded(Value value) const;

    std::unordered_map<std::string, size_t> index_;
    std::vector<Slot> slots_;
};

}  // namespace cratel
