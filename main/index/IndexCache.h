#pragma once
// "index.txt": the track table between runs. UTF-8 text, one line per track, every line
// ended by a line feed, fields separated by one tab, nothing quoted or escaped.
//
// Lines written:
//   a track whose tags are not read, 3 fields:  size, mtime, path
//   a track whose tags are read, 7 fields:      size, mtime, path, tags, quality, bpm, key
// size     decimal signed 64-bit: the file size in bytes
// mtime    decimal signed 64-bit: the modification time in whole seconds
// path     the absolute path; its extension gives the format (an unknown one skips the line)
// tags     the folded tag text, may be empty
// quality  decimal 0-65535: the quality code
// bpm      decimal 0-65535: tenths of a beat per minute
// key      the musical key text, may be empty
//
// Lines read, by their number of fields:
//   1           skipped (an empty line too)
//   2           size, path; mtime 0, tags not read
//   3 to 6      size, mtime, path; fields 4 to 6 ignored, tags not read
//   7 or more   as written; fields after the seventh ignored
// A size that is not an optional sign and decimal digits within 64 bits skips the line; such
// an mtime reads 0; a quality or bpm that is not one in 0-65535 reads 0. A carriage return
// right before a line feed does not end a line, and a later line for a path replaces an
// earlier one. A file that is not valid UTF-8 loads nothing.
//
// Written whole and atomically, and not at all when the file already holds the same text; a path that cannot be one field of one line of UTF-8 is
// left out, so one odd file name never spoils the file.
#include <string>
#include <string_view>
#include <vector>

#include "main/index/TrackTable.h"
#include "platform/files/AtomicFile.h"

namespace cratel::IndexCache {

inline constexpr const char* kFileName = "index.txt";

// Valid UTF-8 without a tab, line feed or carriage return.
bool isStorablePath(std::string_view path);

// Hands the text to `write` in pieces, in order; false when `write` failed.
bool encode(const TrackTable& tracks, const files::PieceWriter& write);
// Writes atomically unless the file already holds this text; false (and the old file
// untouched) on failure.
bool save(const TrackTable& tracks, const std::string& file);

// Adds the tracks of the text, a later line for a path replacing an earlier one.
// Text that is not valid UTF-8 adds nothing and gives false; malformed lines are skipped.
// The text is read in pieces of `pieceBytes` on several threads; the result is the same
// for any piece size. `all`, when given, receives every track of the table afterwards, in
// the text's order when the table was empty and no path came twice (a snapshot built in
// that order reads the tracks from memory in the order they were made).
inline constexpr size_t kBytesPerPiece = 1 << 20;
bool decode(std::string_view text, TrackTable& tracks, size_t pieceBytes = kBytesPerPiece,
            std::vector<TrackPtr>* all = nullptr);
// False when the file is missing, unreadable or not valid UTF-8 (the table then unchanged).
bool load(const std::string& file, TrackTable& tracks, std::vector<TrackPtr>* all = nullptr);

}  // namespace cratel::IndexCache
