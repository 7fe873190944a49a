/*
 * Classifies an executable's place as a movable tree, a build folder or a shared location, and
 * compares a tree with its install manifest. at() judges by path names and a few entries on disk,
 * and running() feeds it the path of the current process unless an override is set.
 * inApplications() and onVolume() then work from the resulting root by path text alone.
 */
#include "main/install/AppBundle.h"

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace cratel {

namespace fs = std::filesystem;

namespace {

std::optional<AppBundle>& runningOverride() {
    static std::optional<AppBundle> bundle;
    return bundle;
}

// The error_code overload does not throw for a path that cannot be examined; such a path counts as
// no directory.
bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The relative paths a tree's manifest lists; nothing when it cannot be read.
std::optional<std::set<std::string>> manifest(const std::string& root) {
    std::ifstream in(root + "/" + AppBundle::manifestFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::set<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.insert(line);
    return paths;
}

bool startsWith(const std::string& path, const std::string& folder) {
    // Something must follow the slash: /opt/Cratel lies in /opt, but /opt, /opt/ and /optional/x
    // do not.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

AppBundle AppBundle::at(const std::string& executable) {
    const fs::path exe(executable);
    const fs::path dir = exe.parent_path();
    AppBundle b{executable, dir.string(), Kind::shared};
    const fs::path root = dir.parent_path();
    const std::string rootName = root.filename().string();
    // Only the first six letters of the root's name count, in either case:
    // /opt/cratel-2/bin/cratel qualifies if share/cratel is there, while /usr/bin/cratel fails on
    // the name usr.
    if (dir.filename() == "bin" && exe.filename() == "cratel" && isDirectory(root / "share/cratel") &&
        strncasecmp(rootName.c_str(), "cratel", 6) == 0 && root != root.root_path()) {
        b.root = root.string();
        b.kind = Kind::ownTree;
    } else if (isFile(dir / "CMakeCache.txt")) {
        b.kind = Kind::buildTree;
    }
    return b;
}

std::optional<std::string> AppBundle::foreignEntry(const std::string& root) {
    const std::optional<std::set<std::string>> listed = manifest(root);
    if (!listed || !listed->contains("bin/cratel")) return "no " + std::string(manifestFile) + " naming bin/cratel";
    std::set<std::string> folders;
    // The manifest lists files, so their folders are derived: share/cratel/a yields share and
    // share/cratel. A folder that holds no listed file, even an empty one, therefore counts as
    // foreign.
    for (const std::string& file : *listed)
        for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
            folders.insert(file.substr(0, slash));
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) return std::string(".");
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().lexically_relative(root).string();
        // A link is judged as a file even when it points to a folder, and the walk does not
        // descend into it.
        const bool folder = !it->is_symlink(ec) && it->is_directory(ec);
        if (folder ? !folders.contains(entry) : !listed->contains(entry) && entry != manifestFile) return entry;
    }
    if (ec) return std::string(".");  // a folder that cannot be read may hold anything
    return std::nullopt;
}

AppBundle AppBundle::running() {
    if (runningOverride()) return *runningOverride();
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the empty path cannot match bin/cratel, so the result is never
    // an own tree.
    return at(ec ? std::string() : exe.string());
}

void AppBundle::setRunningForTesting(std::optional<AppBundle> bundle) { runningOverride() = std::move(bundle); }

std::string AppBundle::homeApplications(const std::string& home) { return home + "/Applications"; }

bool AppBundle::inApplications(const std::string& home) const {
    if (kind != Kind::ownTree) return true;
    return startsWith(root, homeApplications(home)) || startsWith(root, systemApplications);
}

bool AppBundle::onVolume() const {
    for (const char* folder : {"/media", "/run/media", "/mnt"})
        if (startsWith(root, folder)) return true;
    return false;
}

}  // namespace cratel
