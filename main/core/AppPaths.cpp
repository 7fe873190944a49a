/*
 * Joins the XDG base folders with the program's own name and creates the folder before returning,
 * so callers can open files there without preparing anything first.
 */
#include "main/core/AppPaths.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/XdgPaths.h"

namespace cratel::AppPaths {

std::string support() {
    std::string folder = files::dataHome() + "/Cratel";
    (void)files::makeFolders(folder);
    return folder;
}

std::string supportFile(const std::string& name) { return support() + "/" + name; }

std::string cache() {
    const std::string folder = files::cacheHome() + "/Cratel";
    (void)files::makeFolders(folder);
    return folder;
}

}  // namespace cratel::AppPaths
