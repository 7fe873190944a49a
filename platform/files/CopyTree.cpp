/*
 * Copies a folder tree depth first. copyEntry looks at each entry with lstat and makes a link, a
 * file or a folder from it, calling itself for what a folder holds. The first error ends the whole
 * walk and travels back up as text, with nothing cleaned up on the way. Only file data passes
 * through fileApi(); links, folders and permissions use the system directly.
 */
#include "platform/files/CopyTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files/FileApi.h"

namespace cratel::files {

namespace fs = std::filesystem;

namespace {

std::string failure(const std::string& path, int error) { return std::string(std::strerror(error)) + ": " + path; }

std::optional<std::string> copyFile(const fs::path& from, const fs::path& to, mode_t mode) {
    FileApi& api = fileApi();
    const int in = api.open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return failure(from, errno);
    // O_EXCL makes an existing target an error, so a copy never overwrites or mixes with a file
    // already there.
    const int out = api.open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        // Saved before close, which may set errno itself.
        const int e = errno;
        api.close(in);
        return failure(to, e);
    }
    std::vector<char> buffer(1 << 20);
    std::optional<std::string> error;
    // Reads pieces of at most 1 MiB at explicit offsets: a file of 2.5 MiB takes reads of 1, 1 and
    // 0.5 MiB, then a read of 0 ends the loop.
    for (off_t offset = 0;;) {
        const ssize_t n = api.pread(in, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            error = failure(from, errno);
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = api.write(out, buffer.data() + done, static_cast<size_t>(n - done));
            // A write that takes nothing sets no errno and would loop forever, so it counts as
            // EIO.
            if (w <= 0) error = failure(to, w < 0 ? errno : EIO);
            else done += w;
        }
        if (error) break;
        offset += n;
    }
    if (!error && api.fsync(out) != 0) error = failure(to, errno);
    api.close(in);
    // A failed close may be the first sign of lost data, but an earlier error is the one reported.
    if (api.close(out) != 0 && !error) error = failure(to, errno);
    return error;
}

std::optional<std::string> copyEntry(const fs::path& from, const fs::path& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return failure(from, errno);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(from, ec);
        if (!ec) fs::create_symlink(target, to, ec);
        if (ec) return ec.message() + ": " + to.string();
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) return copyFile(from, to, st.st_mode);
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    // Made writable for the owner first, because the source may be read-only; its real bits are
    // set once the contents are in.
    if (::mkdir(to.c_str(), 0700) != 0) return failure(to, errno);
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto error = copyEntry(it->path(), to / it->path().filename())) return error;
    }
    // A listing error also ends the loop, so it has to be told apart from a normal end here.
    if (ec) return ec.message() + ": " + from.string();
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) return failure(to, errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> copyTree(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return failure(from, errno);
    if (!S_ISDIR(st.st_mode)) return failure(from, ENOTDIR);
    return copyEntry(from, to);
}

bool removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    // Judged by what remains, not by ec: a path that was never there gives true, and a dangling
    // link still counts as something left.
    return !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace cratel::files
