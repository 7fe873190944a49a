/*
 * Forwards file operations to the system and holds the one process-wide pointer that decides which
 * implementation fileApi() returns. While the pointer is null the plain system version is used.
 * ScopedFileApi swaps the pointer and puts the earlier one back, so scopes can nest if they end in
 * reverse order.
 */
#include "platform/files/FileApi.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace cratel::files {

// These wrappers add no retries: short counts, EINTR and errno reach the caller as the system gave
// them.
int FileApi::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileApi::pread(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t FileApi::pwrite(int fd, const void* buf, size_t count, off_t offset) {
    return ::pwrite(fd, buf, count, offset);
}
ssize_t FileApi::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int FileApi::fsync(int fd) { return ::fsync(fd); }
int FileApi::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileApi::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileApi::close(int fd) { return ::close(fd); }
int FileApi::rename(const char* from, const char* to) { return ::rename(from, to); }

int FileApi::renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only "flag not supported" goes on to the fallback; other errors, EEXIST included, are final.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // Some file systems (older network and FUSE ones) lack the flag: look first, then rename.
    struct stat st {};
    // lstat, so a dangling link at `to` counts as taken too.
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}
bool FileApi::isDataless(const struct stat&) { return false; }

namespace {
FileApi& systemApi() {
    static FileApi api;
    return api;
}
std::atomic<FileApi*> current{nullptr};
}  // namespace

FileApi& fileApi() {
    FileApi* api = current.load(std::memory_order_acquire);
    return api ? *api : systemApi();
}

// Only the address is kept, so `api` must outlive this object.
ScopedFileApi::ScopedFileApi(FileApi& api) : previous_(current.exchange(&api)) {}
ScopedFileApi::~ScopedFileApi() { current.store(previous_); }

}  // namespace cratel::files
