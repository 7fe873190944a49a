#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary
// sibling, are synced, and replace the target by rename.
#include <functional>
#include <string>
#include <string_view>

namespace cratel::files {

// Creates missing parent folders. Returns false (and leaves any old file untouched) on failure.
bool writeAtomically(const std::string& path, std::string_view bytes);

// The same for a file made piece by piece, so a large file never sits whole in memory:
// `fill` hands each piece in order to `write` and returns false to give up (as does a
// `write` that fails); the file is replaced only when every piece was written.
using PieceWriter = std::function<bool(std::string_view piece)>;
bool writeAtomically(const std::string& path, const std::function<bool(const PieceWriter& write)>& fill);

// Appends `bytes` to `path` (created when missing) and syncs it to disk before returning.
// False when any byte could not be written or the sync failed.
bool appendDurably(const std::string& path, std::string_view bytes);

// Reads a whole small file; false when it is missing or unreadable.
bool readWhole(const std::string& path, std::string& out, size_t maxBytes = 256u << 20);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

// Moves a damaged file aside as "<path>.corrupt-<unix time>" so it is kept, not overwritten.
void moveAside(const std::string& path);

}  // namespace cratel::files
