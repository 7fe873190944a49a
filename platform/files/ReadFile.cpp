/*
 * Opens a regular file once and serves reads at explicit offsets, so no shared file position is
 * involved. The constructor leaves fd_ at -1 on failure, and every read checks for that first. The
 * three readers differ in how they report a short read: false, a count, or a shorter string.
 */
#include "platform/files/ReadFile.h"

#include <cerrno>
#include <limits>

#include "platform/files/FileApi.h"

namespace cratel::files {

ReadFile::ReadFile(const std::string& path) {
    FileApi& api = fileApi();
    const int fd = api.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    // Checked on the open descriptor, so the answer is about the very file that will be read.
    if (api.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || api.isDataless(st)) {
        api.close(fd);
        return;
    }
    fd_ = fd;
    // A snapshot: readAt limits itself to this size, while the other two readers go by where the
    // file ends at the time of the read.
    size_ = st.st_size;
    mtime_ = st.st_mtim.tv_sec;
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) fileApi().close(fd_);
}

ReadFile::ReadFile(ReadFile&& other) noexcept : fd_(other.fd_), size_(other.size_), mtime_(other.mtime_) {
    // Leaves the source closed, so the descriptor is closed by one destructor only.
    other.fd_ = -1;
}

bool ReadFile::readExact(int64_t offset, void* out, size_t count) const {
    if (fd_ < 0 || offset < 0) return false;
    auto* p = static_cast<char*>(out);
    size_t done = 0;
    while (done < count) {
        // Keeps offset + done within off_t; written as a subtraction because the sum itself could
        // overflow.
        if (offset > std::numeric_limits<off_t>::max() - static_cast<int64_t>(done)) return false;
        const ssize_t n = fileApi().pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // With 120 bytes in the file, 50 wanted at offset 100 gives 20, then 0: false, though
        // `out` already holds those 20 bytes.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t ReadFile::readUpTo(int64_t offset, void* out, size_t count) const {
    if (fd_ < 0 || offset < 0) return -1;
    auto* p = static_cast<char*>(out);
    size_t done = 0;
    while (done < count && offset <= std::numeric_limits<off_t>::max() - static_cast<int64_t>(done)) {
        const ssize_t n = fileApi().pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // The end of the file is no error here: the same 50 bytes at offset 100 of 120 return 20.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

std::string ReadFile::readAt(int64_t offset, size_t count) const {
    std::string out;
    if (fd_ < 0 || offset < 0 || offset >= size_) return out;
    const auto available = static_cast<uint64_t>(size_ - offset);
    // Cut before resizing, so a huge `count` allocates no more than the file can fill.
    if (count > available) count = static_cast<size_t>(available);
    out.resize(count);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = fileApi().pread(fd_, out.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // An error ends the read like the end of the file does; callers see only a shorter string.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

}  // namespace cratel::files
