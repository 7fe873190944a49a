#pragma once
// The program's own folders: data in $XDG_DATA_HOME/Cratel (default ~/.local/share/Cratel);
// what can be made again from the files themselves (the index) in $XDG_CACHE_HOME/Cratel
// (default ~/.cache/Cratel).

#include <string>

namespace cratel::AppPaths {

// The folder path, created on first use (errors ignored); the same path for the whole run.
const std::string& support();
// support() + "/" + name, re-creating the folder first if it vanished.
std::string supportFile(const std::string& name);
// $XDG_CACHE_HOME/Cratel, read afresh and created at each call.
std::string cache();

// Forget the cached folder (tests change XDG_DATA_HOME between cases).
void resetForTesting();

}  // namespace cratel::AppPaths
