#include "main/core/AppPaths.h"

#include <mutex>

#include "platform/files/AtomicFile.h"
#include "platform/files/XdgPaths.h"

namespace cratel::AppPaths {

namespace {
std::mutex mutex;
std::string cached;
}  // namespace

const std::string& support() {
    std::lock_guard lock(mutex);
    if (cached.empty()) {
        cached = files::dataHome() + "/Cratel";
        (void)files::makeFolders(cached);
    }
    return cached;
}

std::string supportFile(const std::string& name) {
    const std::string& folder = support();
    (void)files::makeFolders(folder);
    return folder + "/" + name;
}

std::string cache() {
    const std::string folder = files::cacheHome() + "/Cratel";
    (void)files::makeFolders(folder);
    return folder;
}

void resetForTesting() {
    std::lock_guard lock(mutex);
    cached.clear();
}

}  // namespace cratel::AppPaths
