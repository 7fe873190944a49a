/*
 * Answers whether a path was touched by looking up the path itself, then each parent folder up to
 * the root.
 */
#include "main/index/TouchedPaths.h"

namespace cratel {

bool TouchedPaths::covers(std::string_view path) const {
    if (empty()) return false;
    if (files_.contains(path)) return true;
    if (folders_.empty()) return false;
    // For "/a/b/c" this tries "/a/b", then "/a". Stopping at slash 0 keeps slash - 1 from
    // wrapping, and leaves the root to the last line.
    for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;) {
        if (folders_.contains(path.substr(0, slash))) return true;
        slash = path.rfind('/', slash - 1);
    }
    return folders_.contains(std::string_view("/"));
}

void TouchedPaths::clear() {
    files_.clear();
    folders_.clear();
}

}  // namespace cratel
