#pragma once
// The files and folders that file-system events changed while a full scan was walking.
// The scan's merge leaves them as the events left them: the events saw the disk later
// than the walk did.
#include <set>
#include <string>
#include <string_view>

namespace cratel {

class TouchedPaths {
public:
    void addFile(std::string_view path) { files_.emplace(path); }
    void addFolder(std::string_view folder) { folders_.emplace(folder); }
    // The path itself, or a folder above it, was touched.
    bool covers(std::string_view path) const;
    bool empty() const { return files_.empty() && folders_.empty(); }
    void clear();

private:
    std::set<std::string, std::less<>> files_;
    std::set<std::string, std::less<>> folders_;
};

}  // namespace cratel
