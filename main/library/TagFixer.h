#pragma once
// Repairs Hebrew that an MP3 file's tags store in visual (reversed) order, in place: each
// repaired title, artist or album text is re-encoded in its own encoding with exactly as
// many bytes as before, so no frame size, tag size or audio byte ever moves. Applying a
// plan checks the bytes on disk, appends a durable backup line to "tag-backups.jsonl" and
// only then writes; a failed write is rolled back. Main thread only, synchronous.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cratel {
class Track;
}

namespace cratel::TagFixer {

// One planned in-place patch. Byte strings hold raw file bytes.
struct Change {
    std::string field;     // "Title", "Artist" or "Album"
    std::string before;    // the decoded text as stored (UTF-8)
    std::string after;     // the repaired text (UTF-8)
    int64_t offset = 0;    // file position of the first replaced byte
    std::string original;  // the bytes expected at `offset`
    std::string bytes;     // the replacement: as many bytes as `original`, and different
};

// True for tracks whose lower-case extension is "mp3".
bool canFix(const Track& track);

// The patches for one file: the ID3v2 changes in frame order, then the ID3v1 changes in
// field order. Empty when the file cannot be read or nothing needs repair.
std::vector<Change> plan(const std::string& path);

// Verifies every expected byte, appends the backup line (synced), writes the patches and
// syncs the file. True only when all of that succeeded; on false the file holds the bytes
// it had before (a failed write is undone).
bool apply(const std::string& path, const std::vector<Change>& changes);

// Steps of plan and apply, exposed for tests.

// One ID3v2 text: `enc` is the frame's encoding byte, `body` the bytes after it, `at` the
// file position of `body`.
std::optional<Change> fixText(const std::string& field, uint8_t enc, std::string_view body, int64_t at);
// The changes of an ID3v1 tag: `tag` is the file's last 128 bytes, found at `tagOffset`.
std::vector<Change> id3v1(std::string_view tag, int64_t tagOffset);
// The changes of an ID3v2 tag: `head` holds the file's bytes from its start up to at
// least the tag end (fewer when the file is shorter); `fileLength` bounds the tag.
std::vector<Change> id3v2(std::string_view head, int64_t fileLength);
// True when the text is Hebrew stored backwards that the flip repairs cleanly.
bool isWorthFixing(std::string_view text);
// Appends the backup line for a repair and syncs it; false when it could not be written.
bool backup(const std::string& path, const std::vector<Change>& changes);

}  // namespace cratel::TagFixer
