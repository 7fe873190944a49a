/*
 * Reads the mount table into plain Mount values and filters them by folder, file system type and
 * device. readMounts is where libmount reads the table; the functions that take a vector work on
 * its result alone, so one reading can serve several of them, and their lists keep its order.
 */
#include "platform/volumes/Volumes.h"

#include <libmount/libmount.h>
#include <sys/sysmacros.h>

#include <string_view>

namespace cratel::volumes {

namespace {

constexpr unsigned kLoopMajor = 7;

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The slash test keeps whole folder names apart: for "/mnt", "/mnt/usb" passes with its slash at
// index 4, while "/mnt2" and "/mnt" itself do not.
bool isUnder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The dot matters: "fuse.sshfs" matches, but "fuseblk", the type of FUSE block devices, does not.
bool isFuse(const std::string& type) { return type == "fuse" || type.starts_with("fuse."); }

bool isNonLocal(const Mount& m) {
    if (m.fstype.empty()) return false;
    return mnt_fstype_is_netfs(m.fstype.c_str()) || mnt_fstype_is_pseudofs(m.fstype.c_str()) || isFuse(m.fstype) ||
           m.fstype == "autofs";
}

bool isImage(const Mount& m) {
    return m.fstype == "squashfs" || m.source.starts_with("/dev/loop") || major(m.devno) == kLoopMajor;
}

}  // namespace

std::vector<Mount> readMounts(const std::string& mountinfo) {
    std::vector<Mount> out;
    libmnt_table* table = mnt_new_table_from_file(mountinfo.c_str());
    if (!table) return out;
    libmnt_iter* iter = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (iter && mnt_table_next_fs(table, iter, &fs) == 0) {
        // The strings belong to the table, which is released below, so they are copied here;
        // text() turns a null one into an empty string.
        out.push_back({text(mnt_fs_get_target(fs)), text(mnt_fs_get_fstype(fs)), text(mnt_fs_get_source(fs)),
                       mnt_fs_get_devno(fs)});
    }
    mnt_free_iter(iter);
    mnt_unref_table(table);
    return out;
}

bool isInVolumeFolder(const std::string& mountPoint) {
    return isUnder(mountPoint, "/media") || isUnder(mountPoint, "/run/media") || isUnder(mountPoint, "/mnt");
}

std::vector<std::string> externalVolumes(const std::vector<Mount>& mounts) {
    // A bind mount of the system disk somewhere under /mnt is still the system disk.
    dev_t rootDevice = 0;
    bool haveRoot = false;
    // The loop does not stop at the first "/": when several are listed the last one wins, as it is
    // mounted over the earlier ones.
    for (const Mount& m : mounts) {
        if (m.target == "/") {
            rootDevice = m.devno;
            haveRoot = true;
        }
    }
    std::vector<std::string> out;
    for (const Mount& m : mounts) {
        if (!isInVolumeFolder(m.target) || isNonLocal(m) || isImage(m)) continue;
        if (haveRoot && m.devno == rootDevice) continue;
        out.push_back(m.target);
    }
    return out;
}

std::vector<std::string> externalVolumes() { return externalVolumes(readMounts()); }

std::vector<std::string> nonLocalMountPoints(const std::vector<Mount>& mounts) {
    std::vector<std::string> out;
    for (const Mount& m : mounts) {
        if (m.target != "/" && !m.target.empty() && isNonLocal(m)) out.push_back(m.target);
    }
    return out;
}

std::vector<std::string> volumeMountPoints(const std::vector<Mount>& mounts) {
    std::vector<std::string> out;
    for (const Mount& m : mounts) {
        if (isInVolumeFolder(m.target)) out.push_back(m.target);
    }
    return out;
}

}  // namespace cratel::volumes
