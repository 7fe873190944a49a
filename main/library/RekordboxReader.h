#pragma once
// Reads the tracks of a rekordbox collection export (XML). Parsing stops at the end of
// the collection, so the playlists after it are never read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/library/LibraryNames.h"
#include "main/library/XmlStream.h"

namespace cratel {

class RekordboxReader final : public XmlStream::Handler {
public:
    static std::vector<LibraryNames::Entry> readFile(const std::string& path);
    static std::vector<LibraryNames::Entry> readBytes(std::string_view bytes);
    // The tracks, and whether the collection was read to its end (false for a file that is not
    // XML or breaks off before the collection is over).
    struct Export {
        std::vector<LibraryNames::Entry> entries;
        bool complete = false;
    };
    static Export readExport(const std::string& path);

    // The absolute path of a track's "Location", or none when it is unusable.
    static std::optional<std::string> pathOfLocation(std::string_view location);

    void start(XmlStream& stream, const char* name, const char** attributes) override;
    void end(XmlStream& stream, const char* name) override;

private:
    std::vector<LibraryNames::Entry> out_;
    bool inCollection_ = false;
    bool complete_ = false;
};

}  // namespace cratel
