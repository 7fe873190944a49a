#pragma once
// The mounted file systems, read from the kernel's mount table with libmount, and the
// rules that pick the external drives among them.
#include <sys/types.h>

#include <string>
#include <vector>

namespace cratel::volumes {

struct Mount {
    std::string target;  // mount point, raw bytes
    std::string fstype;
    std::string source;
    dev_t devno = 0;
};

inline constexpr const char* kMountInfo = "/proc/self/mountinfo";

// Every mount in the table's order; empty when the table cannot be read.
std::vector<Mount> readMounts(const std::string& mountinfo = kMountInfo);

// Under "/media", "/run/media" or "/mnt": where removable drives are mounted.
bool isInVolumeFolder(const std::string& mountPoint);

// The mount points in the volume folders that hold a local disk: not the root file
// system, not network, pseudo or FUSE file systems (a FUSE block device counts), not a
// loop device or squashfs image. In the table's order.
std::vector<std::string> externalVolumes(const std::vector<Mount>& mounts);
std::vector<std::string> externalVolumes();

// Mount points of network, FUSE, autofs and pseudo file systems ("/" itself never).
std::vector<std::string> nonLocalMountPoints(const std::vector<Mount>& mounts);

// Every mount point in the volume folders, whatever its kind: what the mount watcher compares.
std::vector<std::string> volumeMountPoints(const std::vector<Mount>& mounts);

}  // namespace cratel::volumes
