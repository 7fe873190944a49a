/*
 * Gives a test a folder of its own and, built on that, a private set of per-user locations. An
 * isolated home saves four environment variables, points them into its folder and makes its stores
 * on first request, with a getter calling the getters of the stores it depends on. Teardown runs
 * backwards: stores, then the variables, and last the folder, because a member is destroyed after
 * the destructor's body has run.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "main/core/AppPaths.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/defaults/Defaults.h"

namespace cratel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "cratel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this string's own buffer, so path_ can take
    // it only after the call.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // Filesystem errors land in ec instead of being thrown, since an exception leaving a
    // destructor ends the program.
    std::error_code ec;
    // Make read-only folders left by permission tests removable.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows symlinks, so without the second test a link could get the
        // permissions of a folder outside the tree changed. The bits are added before the
        // increment opens the folder, which lets the walk go down into it.
        if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {
// Whether the variable was set is kept apart from its value, so one set to an empty string comes
// back empty and an unset one is unset again.
void remember(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (v) value = v;
}
void restore(const char* name, const std::string& value, bool had) {
    if (had) ::setenv(name, value.c_str(), 1);
    else ::unsetenv(name);
}
}  // namespace

IsolatedHome::IsolatedHome() {
    remember("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    remember("XDG_DATA_HOME", oldData_, hadData_);
    remember("XDG_CACHE_HOME", oldCache_, hadCache_);
    remember("HOME", oldHome_, hadHome_);
    fs::create_directories(home());
    ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
    ::setenv("HOME", home().c_str(), 1);
}

IsolatedHome::~IsolatedHome() {
    // Reverse of the order in which the stores depend on each other: learning_ was built on the
    // preferences, and those on the defaults.
    pins_.reset();
    learning_.reset();
    // prefs() handed out a pointer to the preferences; it is withdrawn before they are destroyed.
    if (prefs_) followLanguageOf(nullptr);
    prefs_.reset();
    defaults_.reset();
    restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    restore("XDG_DATA_HOME", oldData_, hadData_);
    restore("XDG_CACHE_HOME", oldCache_, hadCache_);
    restore("HOME", oldHome_, hadHome_);
}

Defaults& IsolatedHome::defaults() {
    if (!defaults_) {
        defaults_ = std::make_unique<Defaults>(configHome() + "/Cratel/defaults.json");
        defaults_->coalesceWrites();
    }
    return *defaults_;
}

// Texts follow the home's language, as the program's follow its own settings. What making the
// settings stored is written before the test goes on, so no write is left on the store's queue
// when a test swaps the file functions for failing ones.
Prefs& IsolatedHome::prefs() {
    if (!prefs_) {
        prefs_ = std::make_unique<Prefs>(defaults(), Prefs::systemPreferredLanguages(), home());
        defaults().flush();
        followLanguageOf(prefs_.get());
    }
    return *prefs_;
}

Learning& IsolatedHome::learning() {
    if (!learning_) learning_ = std::make_unique<Learning>(AppPaths::supportFile("learning.json"), prefs());
    return *learning_;
}

Pins& IsolatedHome::pins() {
    if (!pins_) pins_ = std::make_unique<Pins>(AppPaths::supportFile("pins.json"));
    return *pins_;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace cratel::testing
