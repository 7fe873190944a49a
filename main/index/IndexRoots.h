#pragma once
// Which folders the index covers: the scan roots, the folders no walk enters, and the
// containment tests on paths that every part of the index shares.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cratel {
class Prefs;
}

namespace cratel::IndexRoots {

struct Scope {
    std::vector<std::string> roots;                // standardised, unique, ascending
    std::set<std::string, std::less<>> excluded;  // whole folder paths
};

// What the roots are made from, copied from the settings on the main thread.
struct Inputs {
    std::vector<std::string> folders;
    std::vector<std::string> excluded;
    bool wholeDisk = false;
    bool externalDrives = false;
    std::vector<std::string> volumes;         // external drives, when externalDrives is on
    std::vector<std::string> nonLocalMounts;  // excluded when the whole disk is a root
    std::string home;
};

Scope compute(const Inputs& in);
// From the settings' folders and the mount table. Main thread only (settings belong to it).
Scope currentRoots(const Prefs& prefs);
// Mount points of the external drives, in the mount table's order.
std::vector<std::string> externalVolumes();

// System folders never entered below "/".
const std::vector<std::string>& systemExclusions();

// A folder contains a path when it is "/" or the path begins with it and "/"; a path is
// not inside itself. Purely textual: links are never resolved.
bool isUnder(std::string_view path, std::string_view folder);
// The longest root that equals or contains the path (the earlier one on a tie); null when none.
const std::string* owningRoot(std::string_view path, const std::vector<std::string>& roots);

// "~" expanded, empty and "." components and the trailing "/" removed, ".." resolved.
std::string standardize(std::string_view path, std::string_view home);

}  // namespace cratel::IndexRoots
