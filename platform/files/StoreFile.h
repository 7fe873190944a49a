#pragma once
// The file behind one of the program's small stores: read once, written whole and
// atomically. A file that exists but could not be used (unreadable, or contents the store
// rejects) is moved aside before the first save, so it is kept for the user instead of
// being overwritten; while it cannot be moved, nothing is written over it.
#include <optional>
#include <string>
#include <string_view>

namespace cratel {

class StoreFile {
public:
    explicit StoreFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // The whole file; nothing when it is missing or unreadable (an unreadable one is kept aside).
    std::optional<std::string> read();
    // The bytes read could not be decoded: keep the file aside at the next save.
    void rejectContents() { keepAside_ = true; }
    // Replaces the file; false on failure (the old file stays as it was).
    bool write(std::string_view bytes);
    // Where a file that could not be used is kept: moved aside now if it was not yet, or its
    // own path while it cannot be moved. Nothing when the file was usable or missing.
    std::optional<std::string> keptAside();

private:
    std::string path_;
    bool keepAside_ = false;
    std::optional<std::string> keptAt_;  // where it was moved
};

}  // namespace cratel
