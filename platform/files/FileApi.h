#pragma once
// The system calls behind every read and write of user files. Tests swap in a counting
// or failing implementation with ScopedFileApi; everything else calls fileApi().
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace cratel::files {

class FileApi {
public:
    virtual ~FileApi() = default;
    virtual int open(const char* path, int flags, mode_t mode = 0);
    virtual ssize_t pread(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset);
    virtual ssize_t write(int fd, const void* buf, size_t count);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t length);
    virtual int fstat(int fd, struct stat* st);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    // Like rename, but fails with EEXIST instead of replacing an existing `to`.
    virtual int renameNoReplace(const char* from, const char* to);
    // Linux has no "contents not stored locally" flag; the seam lets tests mark files so.
    virtual bool isDataless(const struct stat& st);
};

FileApi& fileApi();

// Installs `api` for the lifetime of this object (not thread-safe against running I/O).
class ScopedFileApi {
public:
    explicit ScopedFileApi(FileApi& api);
    ~ScopedFileApi();
    ScopedFileApi(const ScopedFileApi&) = delete;
    ScopedFileApi& operator=(const ScopedFileApi&) = delete;

private:
    FileApi* previous_;
};

}  // namespace cratel::files
