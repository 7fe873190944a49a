#pragma once
// A temporary folder removed with its contents at the end of the test, and helpers
// that point the per-user locations (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// HOME) into it.
#include <string>

namespace cratel::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes a file (creating folders) and returns its path.
    std::string write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::string path_;
};

// Redirects the per-user folders into a fresh TempDir and resets the cached stores.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    const TempDir& dir() const { return dir_; }
    std::string configHome() const { return dir_.path() + "/config"; }
    std::string dataHome() const { return dir_.path() + "/data"; }
    std::string cacheHome() const { return dir_.path() + "/cache"; }
    std::string home() const { return dir_.path() + "/home"; }

private:
    TempDir dir_;
    std::string oldConfig_, oldData_, oldCache_, oldHome_;
    bool hadConfig_, hadData_, hadCache_, hadHome_;
};

// The bytes of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path);

}  // namespace cratel::testing
