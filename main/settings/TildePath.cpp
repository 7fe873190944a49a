/*
 * Shortens paths for display by replacing a leading home folder with a tilde, comparing text only
 * and never looking at the disk.
 */
#include "main/settings/TildePath.h"

#include "platform/files/XdgPaths.h"
#include "platform/text/VisibleText.h"

namespace cratel {

std::string abbreviatingTilde(const std::string& path, const std::string& home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // An empty home or the root would match far too much, so the path is left alone.
    if (h.empty() || h == "/") return path;
    if (path == h) return "~";
    // The slash after the prefix must be there: with home "/home/user", "/home/user/a" becomes
    // "~/a" but "/home/username" stays whole.
    if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/')
        return "~" + path.substr(h.size());
    return path;
}

std::string abbreviatingTilde(const std::string& path) { return abbreviatingTilde(path, files::homeFolder()); }

std::string shownPath(const std::string& path) { return text::visibleText(abbreviatingTilde(path)); }

}  // namespace cratel
