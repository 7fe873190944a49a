#pragma once
// The audio files one thread of a walk found. Paths and entries are packed into blocks
// mapped on their own: a million found files cost their bytes and a few hundred blocks,
// not a string each, and the memory goes straight back to the system once the merge is
// done with it, leaving no holes among the tracks made meanwhile.
#include <cstdint>
#include <string_view>
#include <vector>

#include "main/index/LargeBuffer.h"

namespace cratel {

class FoundFiles {
public:
    struct File {
        const char* pathBytes;
        uint32_t pathLength;
        uint8_t format;
        int64_t size;
        int64_t mtime;
        std::string_view path() const { return {pathBytes, pathLength}; }
    };

    void add(std::string_view path, uint8_t format, int64_t size, int64_t mtime);
    size_t size() const { return count_; }
    const File& operator[](size_t i) const {
        return reinterpret_cast<const File*>(files_[i / kFilesPerBlock].view().data())[i % kFilesPerBlock];
    }

private:
    static constexpr size_t kBlockSize = 1 << 20;
    static constexpr size_t kFilesPerBlock = kBlockSize / sizeof(File);

    std::vector<LargeBuffer> paths_;
    std::vector<LargeBuffer> files_;
    size_t count_ = 0;
    size_t pathsUsed_ = kBlockSize;  // in the last path block
};

}  // namespace cratel
