/*
 * Finds audio files with an explicit list of folders still to read instead of recursion.
 * FolderReader lists one folder, reports its files to the visitor and appends the subfolders worth
 * entering to the caller's list. The single-threaded walk empties that list itself; the threaded
 * one keeps it in a SharedWalk, which the calling thread and the helpers drain through share. Both
 * read the root first and separately, because it alone may be opened through a symbolic link. The
 * name tests at the end also serve callers that judge a path without walking.
 */
#include "main/index/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "main/core/Formats.h"

namespace cratel::FolderWalk {

namespace {

using Excluded = std::set<std::string, std::less<>>;

constexpr unsigned long kConfigFsMagic = 0x62656570;  // not in <linux/magic.h>

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// ASCII is lowered in place. One byte of 0x80 or more discards that result and sends the original
// text through ICU, with the root locale so the user's language cannot change the outcome.
std::string lowerCased(std::string_view text) {
    bool ascii = true;
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
    if (ascii) return out;
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

// /proc, /sys and the other file systems the kernel makes up hold files that look regular
// (0 or 4096 bytes, named anything) and are never audio; the walk never enters them, but a
// link can lead there.
bool onPseudoFileSystem(const std::string& path) {
    // statfs follows links, so a link is judged by the file system of its target. A failed call
    // counts as an ordinary file system.
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC: case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC: case BPF_FS_MAGIC: case BINFMTFS_MAGIC: case DEVPTS_SUPER_MAGIC:
        case SELINUX_MAGIC: case SMACK_MAGIC: case NSFS_MAGIC: case kConfigFsMagic:
            return true;
        default:
            return false;
    }
}

// Lists one folder at a time: reports its audio files and hands back the full paths of
// the folders a walk enters. One reader per thread; its path buffer is reused throughout.
class FolderReader {
public:
    // Both arguments are kept by reference and must outlive the reader.
    FolderReader(const Excluded& excluded, const Visitor& visit) : excluded_(excluded), visit_(visit) {}

    // A root is opened through a symbolic link; every folder below it is not.
    void read(const std::string& folder, bool isRoot, std::vector<std::string>& subfolders) {
        // O_NOFOLLOW also covers a folder swapped for a link after it was listed: the open fails
        // and the folder is passed over.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (isRoot ? 0 : O_NOFOLLOW);
        const int fd = ::open(folder.c_str(), flags);
        // A folder that cannot be opened is skipped silently and the walk goes on.
        if (fd < 0) return;
        DIR* dir = ::fdopendir(fd);
        // fdopendir takes over the descriptor only when it succeeds; after that closedir releases
        // it.
        if (!dir) {
            ::close(fd);
            return;
        }
        // Names are joined with a slash, so "/" becomes empty: its entry a must give /a, as //a
        // would miss a whole-path exclusion.
        path_ = folder == "/" ? std::string() : folder;
        while (const dirent* e = ::readdir(dir)) {
            if (!isDotOrDotDot(e->d_name)) entry(::dirfd(dir), e->d_name, e->d_type, subfolders);
        }
        ::closedir(dir);
    }

private:
    void entry(int dirFd, const char* name, unsigned char type, std::vector<std::string>& subfolders) {
        // Some file systems leave the type unset. The lookup does not follow links, so they stay
        // recognisable, and DT_FIFO stands for whatever is refused below.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_DIR) {
            if (!skipsFolderName(name)) enterUnlessExcluded(name, subfolders);
            return;
        }
        if (type != DT_REG && type != DT_LNK) return;  // a FIFO or device is never audio
        const auto format = audioFormat(name);
        if (!format) return;
        int64_t size = 0, mtime = 0;
        struct stat st {};
        // This one follows links, so a link reports its target's size and time, and a link to a
        // folder fails the regular-file test.
        if (::fstatat(dirFd, name, &st, 0) == 0) {
            if (!S_ISREG(st.st_mode)) return;
            size = st.st_size;
            mtime = st.st_mtim.tv_sec;
        } else if (type == DT_LNK) {
            return;  // dangling or a loop: an event on it would remove it again
        }
        // The name is appended to the shared buffer and cut off again, so a visitor must copy the
        // path if it keeps it after the call.
        const size_t base = path_.size();
        path_.append("/").append(name);
        if (type != DT_LNK || !onPseudoFileSystem(path_)) visit_(path_, *format, size, mtime);
        path_.resize(base);
    }

    void enterUnlessExcluded(const char* name, std::vector<std::string>& subfolders) {
        const size_t base = path_.size();
        path_.append("/").append(name);
        if (!excluded_.contains(path_)) subfolders.push_back(path_);
        path_.resize(base);
    }

    const Excluded& excluded_;
    const Visitor& visit_;
    std::string path_;
};

// Folders waiting to be read, shared by the threads of one walk. Helpers that start late
// find nothing to do and leave; the walk is over when nothing waits and nobody reads.
struct SharedWalk {
    // The references belong to walk's caller and may be gone when a late helper starts. It uses
    // them only after taking a folder, and by then none is left.
    SharedWalk(const Excluded& x, const WorkerVisitor& v) : excluded(x), visit(v) {}
    const Excluded& excluded;
    const WorkerVisitor& visit;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> waiting;
    // Folders taken whose subfolders are not yet handed back. While this is above 0, an empty
    // waiting list does not mean the end.
    size_t reading = 0;
    bool done = false;
};

// Run by each worker until the walk ends. Reading and visiting happen outside the lock, so
// visitors run in parallel.
void share(const std::shared_ptr<SharedWalk>& walk, size_t worker) {
    const Visitor visit = [&](const std::string& path, uint8_t format, int64_t size, int64_t mtime) {
        walk->visit(worker, path, format, size, mtime);
    };
    FolderReader reader(walk->excluded, visit);
    std::vector<std::string> found;
    for (;;) {
        std::string folder;
        {
            std::unique_lock lock(walk->mutex);
            // With one folder in hand and none waiting, reading is 1 and the other workers sleep;
            // they wake for its subfolders, or to finish if it had none.
            walk->changed.wait(lock, [&] { return walk->done || !walk->waiting.empty() || walk->reading == 0; });
            if (walk->done || walk->waiting.empty()) {
                walk->done = true;
                walk->changed.notify_all();
                return;
            }
            folder = std::move(walk->waiting.back());
            walk->waiting.pop_back();
            ++walk->reading;
        }
        found.clear();
        reader.read(folder, false, found);
        {
            // Adding the subfolders and lowering reading must happen under one lock; otherwise
            // another worker could see nothing waiting and nobody reading, and end the walk early.
            std::lock_guard lock(walk->mutex);
            for (auto& f : found) walk->waiting.push_back(std::move(f));
            --walk->reading;
        }
        walk->changed.notify_all();
    }
}

// A root that is a regular file stands for itself; false when the root is no folder.
bool isFolderRoot(const std::string& root, const Visitor& visit) {
    struct stat st {};
    if (root.empty() || ::stat(root.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
        const std::string_view name = std::string_view(root).substr(root.rfind('/') + 1);
        if (const auto format = audioFormat(name)) visit(root, *format, st.st_size, st.st_mtim.tv_sec);
    }
    return S_ISDIR(st.st_mode);
}

}  // namespace

const std::unordered_set<std::string_view>& skippedDirNames() {
    static const std::unordered_set<std::string_view> names = {
        "node_modules", "$RECYCLE.BIN", "System Volume Information", "PIONEER", "_Serato_", "Caches"};
    return names;
}

const std::unordered_set<std::string_view>& skippedPackageExts() {
    static const std::unordered_set<std::string_view> exts = {
        "app",     "bundle",        "framework",    "plugin",     "component", "vst",
        "vst3",    "kext",          "appex",        "photoslibrary", "musiclibrary", "tvlibrary",
        "logicx",  "band",          "xcodeproj",    "xcworkspace", "xcassets",  "rtfd",
        "pkg",     "mpkg",          "abletonproj",  "dsym",       "lproj",     "aupreset"};
    return exts;
}

std::optional<uint8_t> audioFormat(std::string_view name) {
    if (name.size() < 3 || name[0] == '.') return std::nullopt;
    size_t dot = name.size() - 1;
    while (dot >= 1 && name[dot] != '.') --dot;
    // The scan stops at index 0 untested, so this means no dot was found after the first byte.
    if (dot < 1) return std::nullopt;
    const size_t length = name.size() - dot - 1;
    // The upper bound also keeps the extension within the buffer below.
    if (length < 2 || length > 5) return std::nullopt;
    char ext[8];
    for (size_t i = 0; i < length; ++i) {
        const char c = name[dot + 1 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return Formats::formatForExt(std::string_view(ext, length));
}

// Looser than audioFormat: /m/.a.mp3 is looked up as mp3 here, and FileEvents::apply leaves
// rejecting hidden names to isWanted.
std::optional<uint8_t> pathFormat(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view ext = name.substr(dot + 1);
    // A longer extension would overrun the buffer.
    if (ext.size() > 8) return std::nullopt;
    char lower[8];
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return Formats::formatForExt(std::string_view(lower, ext.size()));
}

// Only the text after the last dot is compared as an extension: Mix.APP is skipped as app, while
// Vol.1 is entered.
bool skipsFolderName(std::string_view name) {
    if (name.starts_with('.')) return true;
    if (skippedDirNames().contains(name)) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    return skippedPackageExts().contains(lowerCased(name.substr(dot + 1)));
}

void walk(const std::string& root, const Excluded& excluded, const Visitor& visit) {
    if (!isFolderRoot(root, visit)) return;
    FolderReader reader(excluded, visit);
    std::vector<std::string> waiting;
    reader.read(root, true, waiting);
    while (!waiting.empty()) {
        // Moved out before the read, which appends to the same vector and may relocate its
        // elements.
        const std::string folder = std::move(waiting.back());
        waiting.pop_back();
        reader.read(folder, false, waiting);
    }
}

void walk(const std::string& root, const Excluded& excluded, const WorkerVisitor& visit, unsigned threads,
          dispatch::WorkerPool& helpers) {
    const Visitor first = [&](const std::string& path, uint8_t format, int64_t size, int64_t mtime) {
        visit(0, path, format, size, mtime);
    };
    if (!isFolderRoot(root, first)) return;
    auto shared = std::make_shared<SharedWalk>(excluded, visit);
    // No helper has been posted yet, so the list can be filled without the lock.
    FolderReader(excluded, first).read(root, true, shared->waiting);
    // Each task holds its own share of the state, which therefore survives this call. With threads
    // at 0 or 1 no helper is posted.
    for (unsigned w = 1; w < threads; ++w) helpers.async([shared, w] { share(shared, w); });
    // The calling thread works until the end itself, so the walk completes even if no helper ever
    // gets to run.
    share(shared, 0);
}

}  // namespace cratel::FolderWalk
