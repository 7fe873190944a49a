/*
 * Replaces, extends and sets aside files so that a failure part way does not cost the old content.
 * Whole-file writes fill a temporary beside the link target, sync it and rename it over the
 * target; appends sync in place and cut back to the old length on failure. Temporaries carry their
 * writer's process number, which removeStaleTemporaries() reads back to tell leftovers from writes
 * in progress.
 */
#include "platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <random>

#include "platform/files/FileApi.h"

namespace cratel::files {

namespace {

constexpr int kMaxLinks = 40;          // as the kernel follows at most
constexpr int kMaxAsideNames = 1000;

// "a/b" gives "a", "/a" gives "/" and a bare name gives ".". Both "/" and "." are their own
// parents, which ends the recursion in makeFolders().
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` lands in: the end of its chain of symbolic links, which may
// not exist yet. Nothing for a loop or a link that cannot be read.
std::optional<std::string> linkTarget(const std::string& path) {
    std::string current = path;
    // The extra pass checks that the 40th link's target is not itself a link.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        // readlink() cuts long targets silently, so a full buffer counts as a failure.
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) return std::nullopt;
        const std::string next(target, static_cast<size_t>(n));
        if (next[0] == '/') {
            current = next;
        } else {
            // A relative target starts from the link's own folder: /a/b pointing to c/d gives
            // /a/c/d.
            const std::string folder = parentOf(current);
            current = (folder == "/" ? "" : folder) + "/" + next;
        }
    }
    errno = ELOOP;
    return std::nullopt;
}

// Carries on after short writes and interrupted calls; a write of 0 bytes fails, as retrying it
// might never end.
bool writeAll(FileApi& api, int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = api.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Syncing a file does not cover its directory entry, so the rename needs this to survive a crash.
// Failure is ignored: the new file is already in place.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string temporaryName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return path + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000);
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer's process number of a file name made by temporaryName for `base`.
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view base) {
    if (!name.starts_with(base) || !name.substr(base.size()).starts_with(kTemporaryMark)) return std::nullopt;
    const std::string_view rest = name.substr(base.size() + kTemporaryMark.size());
    const size_t dash = rest.find('-');
    // For base "a.json", "a.json.tmp-812-9" yields 812, while "a.json.tmp-812-9x" is refused, so
    // similarly named files are left alone.
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash) return std::nullopt;
    return pid;
}

// Signal 0 only tests for existence. EPERM means the process exists under another user, so only
// ESRCH counts as gone; 0 and below would address process groups.
bool processGone(pid_t pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); }

// True when the file's last byte is not a line feed: a line was left unfinished.
bool endsInsideALine(FileApi& api, int fd, off_t length) {
    char last = '\n';
    return length > 0 && api.pread(fd, &last, 1, length - 1) == 1 && last != '\n';
}

void cutBack(FileApi& api, int fd, off_t length) {
    if (api.ftruncate(fd, length) == 0) (void)api.fsync(fd);
}

}  // namespace

bool makeFolders(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const std::string parent = parentOf(path);
    if (parent != path && !makeFolders(parent)) return false;
    // EEXIST is accepted because another process may have made the folder meanwhile; the stat()
    // after it confirms that it is a folder.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAtomically(const std::string& path, std::string_view bytes) {
    return writeAtomically(path, [bytes](const PieceWriter& write) { return write(bytes); });
}

bool writeAtomically(const std::string& path, const std::function<bool(const PieceWriter& write)>& fill) {
    const std::optional<std::string> target = linkTarget(path);
    if (!target) return false;
    const std::string folder = parentOf(*target);
    if (!makeFolders(folder)) return false;
    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0 && S_ISREG(old.st_mode);
    FileApi& api = fileApi();
    const std::string temp = temporaryName(*target);
    const int fd = api.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (replacing) (void)::fchmod(fd, old.st_mode & 07777);  // a private file stays private
    // The data must be on disk before the rename, or a crash could leave the final name with
    // incomplete content.
    bool ok = fill([&](std::string_view piece) { return writeAll(api, fd, piece); }) && api.fsync(fd) == 0;
    // close() can report a late write error, so its result counts, and it runs even when filling
    // failed.
    ok = (api.close(fd) == 0) && ok;
    if (ok && api.rename(temp.c_str(), target->c_str()) == 0) {
        syncFolder(folder);
        return true;
    }
    const int cause = errno;
    ::unlink(temp.c_str());
    errno = cause;
    return false;
}

int removeStaleTemporaries(const std::string& path) {
    const std::string folder = parentOf(path);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the base.
    const std::string base = path.substr(path.rfind('/') + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const auto writer = temporaryWriter(entry->d_name, base);
        // This process's own temporaries are skipped, as another thread may still be writing one.
        if (!writer || *writer == ::getpid()) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A live process number may have been reused, so age decides then: a young file is kept as
        // a possible write in progress.
        if (!processGone(*writer) && now - st.st_mtim.tv_sec < kStaleTemporarySeconds) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool appendLineDurably(const std::string& path, std::string_view line) {
    FileApi& api = fileApi();
    if (!makeFolders(parentOf(path))) return false;
    const int fd = api.open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    struct stat st {};
    if (api.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        (void)api.close(fd);
        return false;
    }
    // Appends to one file must not overlap: cutting back to this length would also drop a line
    // added since.
    const off_t oldLength = st.st_size;
    std::string bytes;
    // After an unfinished "ab", appending "cd\n" writes "\ncd\n", which keeps the new line apart
    // from the fragment.
    if (endsInsideALine(api, fd, oldLength)) bytes += '\n';
    // Written as given: the caller supplies the closing line feed.
    bytes += line;
    if (!writeAll(api, fd, bytes) || api.fsync(fd) != 0) {
        cutBack(api, fd, oldLength);
        (void)api.close(fd);
        return false;
    }
    if (api.close(fd) == 0) return true;
    // The line may never reach the disk; the descriptor is gone, so cut back through a new one.
    const int again = api.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (again >= 0) {
        cutBack(api, again, oldLength);
        (void)api.close(again);
    }
    return false;
}

bool moveAside(const std::string& path) {
    // Follows links so that the damaged file is renamed and the link stays; an unreadable chain
    // falls back to the path itself.
    const std::string damaged = linkTarget(path).value_or(path);
    const std::string stem = damaged + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    FileApi& api = fileApi();
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        // A name already taken gives EEXIST and the next try adds "-2", then "-3", up to "-1000".
        const std::string aside = n == 1 ? stem : stem + "-" + std::to_string(n);
        if (api.renameNoReplace(damaged.c_str(), aside.c_str()) == 0) return true;
        if (errno == ENOENT) return true;  // nothing there to protect
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace cratel::files
