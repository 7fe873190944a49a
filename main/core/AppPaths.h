#pragma once
// The program's own data folder: $XDG_DATA_HOME/Cratel (default ~/.local/share/Cratel).

#include <string>

namespace cratel::AppPaths {

// The folder path, created on first use (errors ignored); the same path for the whole run.
const std::string& support();
// support() + "/" + name, re-creating the folder first if it vanished.
std::string supportFile(const std::string& name);
// Forget the cached folder (tests change XDG_DATA_HOME between cases).
void resetForTesting();

}  // namespace cratel::AppPaths
