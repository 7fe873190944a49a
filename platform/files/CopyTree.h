#pragma once
// Copying and removing whole folder trees (a copy of the program on its way to another
// place). File data goes through fileApi(), so tests can make a copy fail half-way.
#include <optional>
#include <string>

namespace cratel::files {

// Copies the folder `from` to `to`, which must not exist yet: folders and regular files with
// their permission bits, symbolic links as links; anything else (sockets, devices) is left
// out. Every file is synced. The error in the system's words, or nothing when all of it was
// copied; on failure what was copied stays for the caller to remove.
std::optional<std::string> copyTree(const std::string& from, const std::string& to);

// Removes `path` and everything under it, never following symbolic links; true when nothing
// is left there.
bool removeTree(const std::string& path);

}  // namespace cratel::files
