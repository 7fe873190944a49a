#pragma once
// Where the running copy of the program lives. A copy the user unpacked is a tree of its own,
// <root>/bin/cratel beside <root>/share/cratel, in a folder whose name begins with "Cratel":
// only such a tree may be moved or put in the Trash. A build folder, a shared prefix such as
// /usr or ~/.local, or a lone program file count as installed where they are.
#include <optional>
#include <string>

namespace cratel {

struct AppBundle {
    enum class Kind { ownTree, buildTree, shared };

    std::string executable;  // symbolic links resolved
    std::string root;        // ownTree: the tree; otherwise the executable's folder
    Kind kind = Kind::shared;

    // The copy whose program is `executable` (an absolute path, links resolved).
    static AppBundle at(const std::string& executable);
    // This process's copy; tests may put another in its place.
    static AppBundle running();
    static void setRunningForTesting(std::optional<AppBundle> bundle);

    // The folders a copy is installed into: ~/Applications and /opt.
    static std::string homeApplications(const std::string& home);
    static constexpr const char* systemApplications = "/opt";

    // Runs from an Applications folder, or is not a tree that could be moved there.
    bool inApplications(const std::string& home) const;
    // Runs from a mounted drive (under /media, /run/media or /mnt).
    bool onVolume() const;

    // What `cmake --install` put into a tree, written there as it installs: one path a line,
    // relative to the tree.
    static constexpr const char* manifestFile = "share/cratel/install-manifest.txt";
    // Why the tree at `root` is not exactly an installed copy, so that moving it or putting it
    // in the Trash would take something of the user's along: the first file, link or folder
    // its manifest does not account for (relative to `root`), or "no <manifest> naming
    // bin/cratel". Nothing for a copy and nothing more (a listed file may be missing).
    static std::optional<std::string> foreignEntry(const std::string& root);
};

}  // namespace cratel
