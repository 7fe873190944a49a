/*
 * Each buffer owns one anonymous private mapping: the constructor makes it, a move hands it on and
 * empties the source, and the object still holding the pointer unmaps it. A size of zero maps
 * nothing and still counts as ok.
 */
#include "main/index/LargeBuffer.h"

#include <sys/mman.h>

#include <utility>

namespace cratel {

LargeBuffer::LargeBuffer(size_t size) {
    if (size == 0) return;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null; data_ stays null here, so the destructor has
    // nothing to unmap.
    if (p == MAP_FAILED) {
        failed_ = true;
        return;
    }
    (void)::madvise(p, size, MADV_HUGEPAGE);  // a hint; without it pages come one by one
    data_ = static_cast<char*>(p);
    size_ = mapped_ = size;
}

LargeBuffer::~LargeBuffer() {
    if (data_) ::munmap(data_, mapped_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)), failed_(std::exchange(other.failed_, false)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

}  // namespace cratel
