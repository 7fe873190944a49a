#pragma once
// An immutable, versioned view of the whole index that searches run against, with the
// DJ-library titles and comments already folded beside each track.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main/core/Formats.h"
#include "main/index/Track.h"

namespace cratel {

class IndexSnapshot;
class SearchKeys;
using SnapshotPtr = std::shared_ptr<const IndexSnapshot>;

class IndexSnapshot {
public:
    using TextMap = std::unordered_map<std::string, std::string>;
    using FormatCounts = std::array<int64_t, Formats::count>;

    // One folded DJ-library text per track, empty where the library has none. The texts
    // live once, in the search block.
    class Keys {
    public:
        size_t size() const;
        bool empty() const { return size() == 0; }
        std::string_view operator[](size_t i) const;

    private:
        friend class IndexSnapshot;
        Keys(const SearchKeys& keys, bool comments) : keys_(keys), comments_(comments) {}
        const SearchKeys& keys_;
        bool comments_;
    };

    IndexSnapshot(std::vector<TrackPtr> tracks, int64_t version, const TextMap& libraryNames = {},
                  const TextMap& comments = {});

    // No tracks, version 0; shared.
    static const SnapshotPtr& empty();

    const std::vector<TrackPtr>& tracks() const { return tracks_; }
    Keys libKeys() const { return Keys(*searchKeys_, false); }
    Keys commentKeys() const { return Keys(*searchKeys_, true); }
    int64_t version() const { return version_; }
    const FormatCounts& formatCounts() const { return formatCounts_; }
    size_t size() const { return tracks_.size(); }
    // The same keys laid out for the search's scans, built with the snapshot.
    const SearchKeys& searchKeys() const { return *searchKeys_; }

private:
    std::vector<TrackPtr> tracks_;
    int64_t version_;
    FormatCounts formatCounts_{};
    std::shared_ptr<const SearchKeys> searchKeys_;
};

}  // namespace cratel
