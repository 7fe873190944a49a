#pragma once
// Reads the tracks of a Mixxx library database (SQLite): tempo, key, title, artist and comment
// of every track neither Mixxx nor the file system has marked deleted, by the track's path.
// The database is opened read-only and never written; Mixxx may be running and writing it.
#include <string>
#include <string_view>
#include <vector>

#include "main/library/LibraryNames.h"

namespace cratel::MixxxReader {

// The newest schema this reader knows. A newer database is read only when Mixxx itself says an
// older Mixxx may still use it ("mixxx.schema.min_compatible_version" at most this).
inline constexpr int knownSchema = 32;

struct Library {
    std::vector<LibraryNames::Entry> entries;
    bool read = false;    // false: nothing came out (missing, locked, damaged, newer schema)
    std::string problem;  // why not, in a few words for the log
    bool locked = false;  // Mixxx held the file: a later try may work
};

Library readFile(const std::string& path);
// A database image held in memory, as a file would hold it.
Library readBytes(std::string_view bytes);

// Where Mixxx keeps its database under a home folder: its own settings folder, then that of
// the Flatpak build.
std::vector<std::string> defaultPaths(const std::string& home);

}  // namespace cratel::MixxxReader
