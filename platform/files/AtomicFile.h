#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary
// sibling, are synced, and replace the target by rename.
#include <functional>
#include <string>
#include <string_view>

namespace cratel::files {

// Creates missing parent folders. Returns false (and leaves any old file untouched) on failure,
// with errno telling why.
// A symbolic link at `path` stays: the file it leads to is replaced, in that file's folder.
// A replaced file keeps its permission bits.
bool writeAtomically(const std::string& path, std::string_view bytes);

// The same for a file made piece by piece, so a large file never sits whole in memory:
// `fill` hands each piece in order to `write` and returns false to give up (as does a
// `write` that fails); the file is replaced only when every piece was written.
using PieceWriter = std::function<bool(std::string_view piece)>;
bool writeAtomically(const std::string& path, const std::function<bool(const PieceWriter& write)>& fill);

// Removes what writes to `path` left behind when their process ended in the middle (killed,
// or the machine went down): the temporary siblings "<path>.tmp-<pid>-<n>" whose process is
// gone or that have not changed for an hour (a process number may be in use again). Never a
// temporary of this process. The number removed.
inline constexpr int kStaleTemporarySeconds = 3600;
int removeStaleTemporaries(const std::string& path);

// Appends one line (`line` ends with a line feed) to `path`, created when missing, and syncs
// it to disk before returning. False when any byte could not be written or synced; the file
// is then cut back to its old length, and should even that fail, the next append starts on
// a fresh line, so a broken line never swallows the next one.
bool appendLineDurably(const std::string& path, std::string_view line);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

// Moves a damaged file aside as "<path>.corrupt-<unix time>" (with "-2", "-3"... when that
// name is taken) so it is kept, not overwritten; through a symbolic link, the file it leads
// to is moved. True when nothing is left at `path` to overwrite: moved, or there was nothing.
bool moveAside(const std::string& path);

}  // namespace cratel::files
