/*
 * Works out the per-user folders from the environment on each call, so a changed variable takes
 * effect at once, and creates none of them.
 */
#include "platform/files/XdgPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace cratel::files {

namespace {
std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty and relative values all give an empty string, which callers take as "use the
    // default".
    return (v && v[0] == '/') ? std::string(v) : std::string();
}
// "/home/u//" becomes "/home/u", while "/" alone stays.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

std::string homeFolder() {
    std::string home = absoluteEnv("HOME");
    if (home.empty()) {
        // Without a usable HOME the user database is asked, and "/" is the last resort.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return home.empty() ? std::string("/") : trimmed(home);
}

std::string configHome() {
    const std::string v = absoluteEnv("XDG_CONFIG_HOME");
    return v.empty() ? homeFolder() + "/.config" : trimmed(v);
}

std::string dataHome() {
    const std::string v = absoluteEnv("XDG_DATA_HOME");
    return v.empty() ? homeFolder() + "/.local/share" : trimmed(v);
}

std::string cacheHome() {
    const std::string v = absoluteEnv("XDG_CACHE_HOME");
    return v.empty() ? homeFolder() + "/.cache" : trimmed(v);
}

}  // namespace cratel::files
