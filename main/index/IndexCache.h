#pragma once
// "index.txt": the track table between runs, as tab-separated UTF-8 text, one line per
// track: size, mtime, path, and for a track with read tags also tag text, quality, bpm
// and key. Written whole and atomically; a path that cannot be stored as one field of
// one line of UTF-8 is left out, so one odd file name never spoils the file.
#include <string>
#include <string_view>

#include "main/index/LargeBuffer.h"
#include "main/index/TrackTable.h"
#include "platform/files/AtomicFile.h"

namespace cratel::IndexCache {

inline constexpr const char* kFileName = "index.txt";

// Valid UTF-8 without a tab, line feed or carriage return.
bool isStorablePath(std::string_view path);

// Hands the text to `write` in pieces, in order; false when `write` failed.
bool encode(const TrackTable& tracks, const files::PieceWriter& write);
// Writes atomically; false (and the old file untouched) on failure.
bool save(const TrackTable& tracks, const std::string& file);

// Adds the tracks of the text, a later line for a path replacing an earlier one.
// Text that is not valid UTF-8 adds nothing and gives false; malformed lines are skipped.
bool decode(std::string_view text, TrackTable& tracks);
// False when the file is missing, unreadable or not valid UTF-8 (the table then unchanged).
bool load(const std::string& file, TrackTable& tracks);

}  // namespace cratel::IndexCache
