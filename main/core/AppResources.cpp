/*
 * Finds the resource folder from the running executable's place on disk, once, and builds each
 * file path on that answer; the choice itself depends only on the two folders passed in.
 */
#include "main/core/AppResources.h"

#include <filesystem>
#include <system_error>

namespace cratel::AppResources {

namespace fs = std::filesystem;

namespace {
std::string executableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty folder, which makes locate() go straight to the build
    // tree's copy.
    return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string locate(const std::string& exeDir, const std::string& buildTreeFolder) {
    if (!exeDir.empty()) {
        for (const char* relative : {"../share/cratel", "share/cratel"}) {
            std::error_code ec;
            const fs::path candidate = fs::path(exeDir) / relative;
            // Normalising turns /usr/bin/../share/cratel into /usr/share/cratel.
            if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
        }
    }
    return buildTreeFolder;
}

const std::string& folder() {
    static const std::string found = locate(executableFolder(), CRATEL_BUILD_RESOURCES);
    return found;
}

std::string file(const std::string& relative) { return folder() + "/" + relative; }

}  // namespace cratel::AppResources
