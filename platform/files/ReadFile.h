#pragma once
// A user file opened for bounded, positional reading. Only regular files open: a FIFO,
// socket or device named like an audio file must never block a reader.
#include <cstdint>
#include <string>

namespace cratel::files {

class ReadFile {
public:
    // Opens with O_RDONLY|O_CLOEXEC|O_NONBLOCK|O_NOCTTY; invalid unless the path is a
    // regular file with local contents.
    explicit ReadFile(const std::string& path);
    ~ReadFile();
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&&) = delete;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int64_t size() const { return size_; }
    int64_t mtime() const { return mtime_; }
    int fd() const { return fd_; }

    // Reads up to `count` bytes at `offset` (fewer at the end of the file or on error).
    std::string readAt(int64_t offset, size_t count) const;
    // Reads exactly `count` bytes into `out`; false on a short read.
    bool readExact(int64_t offset, void* out, size_t count) const;
    // Reads up to `count` bytes into `out`, fewer only where the file ends: how many, or
    // -1 on an I/O error.
    int64_t readUpTo(int64_t offset, void* out, size_t count) const;

private:
    int fd_ = -1;
    int64_t size_ = 0;
    int64_t mtime_ = 0;
};

}  // namespace cratel::files
