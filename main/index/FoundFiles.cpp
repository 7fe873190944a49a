/*
 * Appends each path's bytes and a fixed-size entry pointing at them to two separate lists of
 * blocks, opening a new block when the last one has no room.
 */
#include "main/index/FoundFiles.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cratel {

void FoundFiles::add(std::string_view path, uint8_t format, int64_t size, int64_t mtime) {
    // A path is never split: one longer than kBlockSize gets a block of its own length.
    if (paths_.empty() || paths_.back().size() - pathsUsed_ < path.size()) {
        paths_.emplace_back(std::max(kBlockSize, path.size()));
        pathsUsed_ = 0;
    }
    if (count_ % kFilesPerBlock == 0) files_.emplace_back(kBlockSize);
    if (!paths_.back().ok() || !files_.back().ok()) throw std::bad_alloc();
    char* at = paths_.back().data() + pathsUsed_;
    std::memcpy(at, path.data(), path.size());
    pathsUsed_ += path.size();
    File* slot = reinterpret_cast<File*>(files_.back().data()) + count_ % kFilesPerBlock;
    new (slot) File{at, static_cast<uint32_t>(path.size()), format, size, mtime};
    ++count_;
}

}  // namespace cratel
