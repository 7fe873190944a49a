#pragma once
// Per-user locations. Tests redirect them with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME
// and HOME.
#include <string>

namespace cratel::files {

// The user's home folder, without a trailing "/".
std::string homeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string configHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string dataHome();
// $XDG_CACHE_HOME when absolute, else ~/.cache.
std::string cacheHome();

}  // namespace cratel::files
