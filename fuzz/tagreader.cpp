// libFuzzer target: the tag reader over one file whose bytes are the fuzzer's input, served
// from memory through the file layer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "main/index/TagReader.h"
#include "platform/files/FileApi.h"

namespace {

class MemoryFile : public cratel::files::FileApi {
public:
    static constexpr int kFd = 1000;
    const uint8_t* data = nullptr;
    size_t size = 0;

    int open(const char*, int, mode_t) override { return kFd; }
    int fstat(int, struct stat* st) override {
        std::memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0644;
        st->st_size = static_cast<off_t>(size);
        return 0;
    }
    ssize_t pread(int, void* buf, size_t count, off_t offset) override {
        if (offset < 0 || static_cast<size_t>(offset) >= size) return 0;
        const size_t n = std::min(count, size - static_cast<size_t>(offset));
        std::memcpy(buf, data + offset, n);
        return static_cast<ssize_t>(n);
    }
    int close(int) override { return 0; }
};

MemoryFile& memoryFile() {
    static MemoryFile file;
    static cratel::files::ScopedFileApi installed(file);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile& file = memoryFile();
    file.data = data;
    file.size = size;
    const cratel::TagReader::Result r = cratel::TagReader::read("input");
    // Touch the results so that the sanitizers check every byte of them.
    volatile size_t sink = r.tags.size() + r.key.size() + r.quality + r.bpm;
    (void)sink;
    return 0;
}
