#pragma once
// One file-system change: a path and flag bits. The bit values are those the index's
// change handler understands, whatever mechanism produced the event.
#include <cstdint>
#include <string>
#include <vector>

namespace cratel::fswatch {

namespace Flag {
inline constexpr uint32_t mustScanSubDirs = 0x1;   // re-walk this folder
inline constexpr uint32_t userDropped = 0x2;       // events were lost
inline constexpr uint32_t kernelDropped = 0x4;     // events were lost (queue overflow)
inline constexpr uint32_t itemCreated = 0x100;
inline constexpr uint32_t itemRemoved = 0x200;
inline constexpr uint32_t itemInodeMetaMod = 0x400;
inline constexpr uint32_t itemRenamed = 0x800;
inline constexpr uint32_t itemModified = 0x1000;
inline constexpr uint32_t itemIsFile = 0x10000;
inline constexpr uint32_t itemIsDir = 0x20000;
}  // namespace Flag

struct FsEvent {
    std::string path;
    uint32_t flags = 0;
    bool operator==(const FsEvent&) const = default;
};

using FsBatch = std::vector<FsEvent>;

}  // namespace cratel::fswatch
