#pragma once
// A file layer whose disk fills up after a given number of bytes written: for testing that a
// write that runs out of space leaves everything as it was.
#include <cerrno>

#include "platform/files/FileApi.h"

namespace cratel::testing {

class DiskFull : public files::FileApi {
public:
    explicit DiskFull(size_t capacity = size_t(1) << 20) : capacity_(capacity) {}

    ssize_t write(int fd, const void* buf, size_t count) override {
        if (written_ >= capacity_) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = FileApi::write(fd, buf, count);
        if (n > 0) written_ += static_cast<size_t>(n);
        return n;
    }

private:
    size_t capacity_;
    size_t written_ = 0;
};

}  // namespace cratel::testing
