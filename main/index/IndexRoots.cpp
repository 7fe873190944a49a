/*
 * Turns the chosen folders and the whole-disk and external-drive settings into scan roots and
 * excluded folders. currentRoots gathers the settings and, when needed, the mount table into
 * Inputs; compute then works without touching the settings. It standardises the folders first,
 * because the containment tests compare plain text, and completes the exclusions before deciding
 * which roots another root's walk already covers.
 */
#include "main/index/IndexRoots.h"

#include <algorithm>

#include "main/core/Prefs.h"
#include "main/index/FolderWalk.h"
#include "platform/files/XdgPaths.h"
#include "platform/volumes/Volumes.h"

namespace cratel::IndexRoots {

namespace {

// Whether the walk of `outer` reaches the folder `inner` inside it: no exclusion deeper
// than `outer` covers it and no folder on the way is hidden, a package or skipped by name.
bool walkReaches(const std::string& inner, const std::string& outer, const Scope& scope) {
    // An exclusion no longer than `outer` is `outer` itself or lies above it, and does not count
    // here: for `outer` /home/a, an excluded /home is passed over.
    for (const auto& x : scope.excluded) {
        if (x.size() > outer.size() && (x == inner || isUnder(inner, x))) return false;
    }
    // Needs `inner` to lie under `outer`. "/" already ends in its slash, so one character goes;
    // otherwise the separator goes too: /home/a/b under /home leaves a/b.
    std::string_view rest = std::string_view(inner).substr(outer == "/" ? 1 : outer.size() + 1);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty() && FolderWalk::skipsFolderName(piece)) return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

}  // namespace

const std::vector<std::string>& systemExclusions() {
    static const std::vector<std::string> list = {
        "/proc", "/sys",   "/dev",  "/run",        "/boot",  "/etc", "/usr", "/bin",
        "/sbin", "/lib",   "/lib32", "/lib64",     "/libx32", "/var", "/opt", "/snap",
        "/lost+found", "/media", "/mnt", "/net",   "/afs",   "/tmp",
    };
    return list;
}

bool isUnder(std::string_view path, std::string_view folder) {
    if (path == folder) return false;
    if (folder == "/") return true;
    // The slash test keeps /music2 out of /music; the size test before it keeps the index in
    // range.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

const std::string* owningRoot(std::string_view path, const std::vector<std::string>& roots) {
    const std::string* best = nullptr;
    for (const auto& root : roots) {
        if (root != path && root != "/" && !isUnder(path, root)) continue;
        if (!best || root.size() > best->size()) best = &root;
    }
    // Points into `roots`, so it holds only while that vector is unchanged.
    return best;
}

std::string standardize(std::string_view path, std::string_view home) {
    std::string input;
    if (path == "~" || path.starts_with("~/")) {
        input.assign(home);
        input.append(path.substr(1));
    } else {
        input.assign(path);
    }
    const bool absolute = input.starts_with('/');
    // These are views into `input`, which must not change until `out` is built.
    std::vector<std::string_view> parts;
    std::string_view rest = input;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") {
            // In an absolute path ".." drops the part before it, and at the top does nothing:
            // /a/../../b gives /b.
            if (absolute && !parts.empty()) parts.pop_back();
            else if (!absolute) parts.push_back(piece);
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (const auto& p : parts) {
        if (absolute || !out.empty()) out += '/';
        out += p;
    }
    if (out.empty() && absolute) return std::string(1, '/');
    return out;
}

Scope compute(const Inputs& in) {
    std::vector<std::string> wanted = in.folders;
    if (in.wholeDisk) wanted.emplace_back("/");
    if (in.externalDrives) wanted.insert(wanted.end(), in.volumes.begin(), in.volumes.end());

    Scope scope;
    for (const auto& x : in.excluded) scope.excluded.insert(standardize(x, in.home));
    for (const auto& x : systemExclusions()) scope.excluded.insert(x);
    scope.excluded.insert(in.home + "/.local/share/Trash");
    scope.excluded.insert(in.home + "/.Trash");
    if (in.wholeDisk) {
        for (const auto& m : in.nonLocalMounts) {
            // "/" must stay out of the exclusions: it is a root here, and isUnder puts every other
            // path beneath it.
            if (m != "/") scope.excluded.insert(m);
        }
    }

    std::set<std::string> unique;
    for (const auto& r : wanted) unique.insert(standardize(r, in.home));
    for (const auto& r : unique) {
        // With roots / and /mnt/music both stay, because the excluded /mnt stops the walk from /;
        // /home/a would be dropped if nothing on its way is skipped. `outer` may itself be a
        // dropped root: whatever walk reaches it goes on to reach `r` too.
        const bool reached = std::any_of(unique.begin(), unique.end(), [&](const std::string& outer) {
            return outer != r && isUnder(r, outer) && walkReaches(r, outer, scope);
        });
        if (!reached) scope.roots.push_back(r);
    }
    return scope;  // a std::set iterates in ascending order
}

std::vector<std::string> externalVolumes() { return volumes::externalVolumes(); }

Scope currentRoots(const Prefs& prefs) {
    Inputs in;
    in.folders = prefs.folders.get();
    in.excluded = prefs.excluded.get();
    in.wholeDisk = prefs.searchWholeMac.get();
    in.externalDrives = prefs.includeExternalDrives.get();
    in.home = files::homeFolder();
    // One reading of the mount table serves both settings, and none is made when both are off.
    if (in.wholeDisk || in.externalDrives) {
        const auto mounts = volumes::readMounts();
        if (in.externalDrives) in.volumes = volumes::externalVolumes(mounts);
        if (in.wholeDisk) in.nonLocalMounts = volumes::nonLocalMountPoints(mounts);
    }
    return compute(in);
}

}  // namespace cratel::IndexRoots
