#pragma once
// The tracks the user pinned, oldest first: listed under the empty search field until they
// are played. Kept in "pins.json" in the support folder, read once and written whole after
// every change. Main thread only.
#include <string>
#include <vector>

#include "platform/files/StoreFile.h"

namespace cratel {

class Pins {
public:
    static Pins& shared();

    explicit Pins(std::string filePath);

    const std::vector<std::string>& paths() const { return paths_; }

    // Appends each path not yet pinned, in order; saves in any case.
    void pin(const std::vector<std::string>& paths);
    // Removes the paths; saves only when the list got shorter.
    void unpin(const std::vector<std::string>& paths);
    // The tracks were just dragged out or loaded: the same as unpin.
    void played(const std::vector<std::string>& paths) { unpin(paths); }
    bool contains(const std::string& path) const;

private:
    void load();
    void save();

    StoreFile file_;
    std::vector<std::string> paths_;
    std::vector<std::string> keys_;  // canonical form of each path, same order
};

}  // namespace cratel
