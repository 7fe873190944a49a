#pragma once
// The program's own folders: data in $XDG_DATA_HOME/Cratel (default ~/.local/share/Cratel);
// what can be made again from the files themselves (the index) in $XDG_CACHE_HOME/Cratel
// (default ~/.cache/Cratel).

#include <string>

namespace cratel::AppPaths {

// The folder path, read afresh and created at each call (errors ignored).
std::string support();
// support() + "/" + name, re-creating the folder first if it vanished.
std::string supportFile(const std::string& name);
// $XDG_CACHE_HOME/Cratel, read afresh and created at each call.
std::string cache();

}  // namespace cratel::AppPaths
