/*
 * Reads a file in one go into memory the caller supplies. The first readWhole opens and checks the
 * file, asks `buffer` for room of the size fstat gave, and lets readInto fill it. The string
 * version is built on it and enforces its limit by refusing the room.
 */
#include "platform/files/ReadWhole.h"

#include <cerrno>
#include <limits>

#include "platform/files/FileApi.h"

namespace cratel::files {

namespace {

// False on an I/O error; stops early, without an error, at a premature end of file.
bool readInto(FileApi& api, int fd, char* to, size_t size, size_t& length) {
    length = 0;
    while (length < size) {
        const ssize_t n = api.pread(fd, to + length, size - length, static_cast<off_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ReadStatus readWhole(const std::string& path, const std::function<char*(size_t)>& buffer, size_t& length) {
    length = 0;
    FileApi& api = fileApi();
    const int fd = api.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOTDIR means a parent in the path is not a folder, so nothing can exist there either.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::missing : ReadStatus::unreadable;
    struct stat st {};
    bool ok = api.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= std::numeric_limits<size_t>::max();
    const auto size = ok ? static_cast<size_t>(st.st_size) : 0;
    // An empty file never asks for room and still ends as `read` with length 0.
    if (ok && size > 0) {
        char* room = buffer(size);
        ok = room != nullptr && readInto(api, fd, room, size, length);
    }
    api.close(fd);
    return ok ? ReadStatus::read : ReadStatus::unreadable;
}

ReadStatus readWhole(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    size_t length = 0;
    const ReadStatus status = readWhole(
        path,
        [&](size_t size) -> char* {
            // Refused before any allocation; the null pointer turns into `unreadable`.
            if (size > maxBytes) return nullptr;
            out.resize(size);
            return out.data();
        },
        length);
    // Drops the unfilled tail if the file shrank (100 bytes expected, 60 read: 60 stay), and
    // everything after a failure.
    out.resize(status == ReadStatus::read ? length : 0);
    return status;
}

}  // namespace cratel::files
