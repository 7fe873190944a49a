#pragma once
// The desktop's Trash (the freedesktop Trash specification): a file or folder is renamed into
// the Trash of its own drive, after a ".trashinfo" file telling where it came from and when
// was written, so any file manager can put it back. Nothing is ever copied: what cannot be
// renamed into a Trash stays where it is.
#include <optional>
#include <string>

namespace cratel::files {

struct Trashed {
    std::string location;  // where it is now, under <trash>/files
    std::string info;      // its <trash>/info/<name>.trashinfo
};

// Moves `path` to the Trash: $XDG_DATA_HOME/Trash on the home drive, else the drive's own
// "$topdir/.Trash/$uid" (a sticky, shared folder) or "$topdir/.Trash-$uid". On failure the
// error in the system's words, and `path` is untouched.
std::optional<std::string> moveToTrash(const std::string& path, Trashed* trashed = nullptr);

// Puts a trashed item back where it was; false when its old place is taken.
bool restoreFromTrash(const Trashed& trashed, const std::string& originalPath);

// The Path value of a .trashinfo: each byte that is not a letter, a digit, '/' or one of
// "-_.!~*'()" is written as %XX.
std::string trashInfoPath(const std::string& path);

}  // namespace cratel::files
