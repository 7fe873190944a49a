#pragma once
// A large block of bytes mapped on its own and returned whole when done. The walk's found
// files and a snapshot's search keys live in them (a million tracks make some 120 MB of
// keys): asking for huge pages makes filling one far cheaper than page by page, and
// freeing it gives the memory straight back.
#include <cstddef>
#include <string_view>

namespace cratel {

class LargeBuffer {
public:
    LargeBuffer() = default;
    // Uninitialised; not ok() when the memory cannot be had.
    explicit LargeBuffer(size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    bool ok() const { return !failed_; }
    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    bool failed_ = false;
};

}  // namespace cratel
