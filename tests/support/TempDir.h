#pragma once
// A temporary folder removed with its contents at the end of the test, and helpers
// that point the per-user locations (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// HOME) into it.
#include <memory>
#include <string>

namespace cratel {
class Defaults;
class Learning;
class Pins;
class Prefs;
}  // namespace cratel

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

// Redirects the per-user folders into a fresh TempDir. Its stores are made on first use, at the
// places the program keeps its own, so a test can write a file before they read it.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;
    const TempDir& dir() const { return dir_; }
    std::string configHome() const { return dir_.path() + "/config"; }
    std::string dataHome() const { return dir_.path() + "/data"; }
    std::string cacheHome() const { return dir_.path() + "/cache"; }
    std::string home() const { return dir_.path() + "/home"; }

    Defaults& defaults();
    Prefs& prefs();
    Learning& learning();
    Pins& pins();

private:
    TempDir dir_;
    std::string oldConfig_, oldData_, oldCache_, oldHome_;
    bool hadConfig_, hadData_, hadCache_, hadHome_;
    // Declared in the order each needs the one before; the stores write into dir_ as they go.
    std::unique_ptr<Defaults> defaults_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Learning> learning_;
    std::unique_ptr<Pins> pins_;
};

// The bytes of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path);

}  // namespace cratel::testing
