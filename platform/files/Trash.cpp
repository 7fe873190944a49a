/*
 * Moves items to the Trash by rename alone and can put them back. moveToTrash compares device
 * numbers to choose between the Trash in the data folder and one at the top of the item's own
 * drive, since a rename cannot cross file systems. trashInto then claims a name with a synced info
 * file before moving the item, and removes that info file if the move fails. Errors come back as
 * text.
 */
#include "platform/files/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/XdgPaths.h"

namespace cratel::files {

namespace fs = std::filesystem;

namespace {

constexpr int maxNames = 1000;

std::string failure(const std::string& path, int error) { return std::string(std::strerror(error)) + ": " + path; }

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// lstat refuses a symbolic link in place of the folder. With `sticky` only the sticky bit is asked
// for, since a shared folder belongs to someone else; otherwise the user must own it.
bool isOwnFolder(const std::string& path, bool sticky) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return sticky ? (st.st_mode & S_ISVTX) != 0 : st.st_uid == ::getuid();
}

bool makeTrashFolder(const std::string& path) {
    // An existing folder is fine at this point; whose it is gets checked next.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isOwnFolder(path, false);
}

// Writes the info file under a free name, then renames the item in; the name is taken by
// the info file first so two programs never pick the same one.
std::optional<std::string> trashInto(const std::string& trash, const std::string& pathValue, const std::string& item,
                                     Trashed* out) {
    // The order matters: mkdir makes one level only, so the Trash itself must come before its two
    // subfolders.
    if (!makeTrashFolder(trash) || !makeTrashFolder(trash + "/files") || !makeTrashFolder(trash + "/info"))
        return failure(trash, errno ? errno : EACCES);
    const std::string base = fs::path(item).filename().string();
    const std::string text =
        "[Trash Info]\nPath=" + trashInfoPath(pathValue) + "\nDeletionDate=" + deletionDate() + "\n";
    FileApi& api = fileApi();
    for (int i = 1; i <= maxNames; ++i) {
        // Names run "a.txt", "a.txt.2", "a.txt.3" up to "a.txt.1000".
        const std::string name = i == 1 ? base : base + "." + std::to_string(i);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        // O_EXCL is what claims the name: creating the file fails if another program already has
        // it.
        const int fd = api.open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failure(info, errno);
        const bool written =
            api.write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && api.fsync(fd) == 0;
        // Kept now because close may change errno.
        const int writeError = errno;
        if (api.close(fd) != 0 || !written) {
            ::unlink(info.c_str());
            return failure(info, written ? EIO : writeError);
        }
        const std::string location = trash + "/files/" + name;
        // The name can be taken under files even when its info file was free; then the info file
        // is removed and the next number tried.
        if (api.renameNoReplace(item.c_str(), location.c_str()) == 0) {
            if (out) *out = {location, info};
            return std::nullopt;
        }
        const int e = errno;
        ::unlink(info.c_str());
        if (e != EEXIST && e != ENOTEMPTY) return failure(item, e);
    }
    return failure(item, EEXIST);
}

// The highest folder above `path` on the same drive: its mount point.
std::string topFolder(const fs::path& path, dev_t device) {
    // Climbs until the parent is on another device. For /media/usb/music/a.flac with /media on the
    // system drive, it goes from /media/usb/music to /media/usb and stops there.
    fs::path top = path.parent_path();
    while (top != top.root_path()) {
        struct stat st {};
        if (::lstat(top.parent_path().c_str(), &st) != 0 || st.st_dev != device) break;
        top = top.parent_path();
    }
    return top.string();
}

}  // namespace

std::string trashInfoPath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes above 0x7F give valid indexes into `hex`.
    for (unsigned char c : path) {
        // The 0x80 bound keeps a locale from passing high bytes as letters: "é" in UTF-8 becomes
        // %C3%A9. A line feed becomes %0A, so no name can break the info file's lines.
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        else if (std::strchr("/-_.!~*'()", c) && c != 0) out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

std::optional<std::string> moveToTrash(const std::string& path, Trashed* trashed) {
    std::error_code ec;
    // Normalised as text only, so links are not resolved: with lstat below, a link is trashed
    // itself, not what it leads to.
    const fs::path item = fs::absolute(path, ec).lexically_normal();
    struct stat st {};
    if (ec || ::lstat(item.c_str(), &st) != 0) return failure(path, ec ? ec.value() : errno);
    // A path ending in "/" has an empty file name and is refused, as is the root: there would be
    // no name to use in the Trash.
    if (item.filename().empty() || item == item.root_path()) return failure(path, EINVAL);

    const std::string data = dataHome();
    struct stat home {};
    if (!makeFolders(data) || ::stat(data.c_str(), &home) != 0) return failure(data, errno ? errno : EACCES);
    if (home.st_dev == st.st_dev) return trashInto(data + "/Trash", item.string(), item.string(), trashed);

    // Another drive: its own Trash, so nothing is copied across drives.
    const std::string top = topFolder(item, st.st_dev);
    // Paths in a drive's own Trash are relative to its top: "/media/usb/music/a.flac" with top
    // "/media/usb" (10 characters) is cut at 11, giving "music/a.flac".
    const std::string relative = item.string().substr(top == "/" ? 1 : top.size() + 1);
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? "" : top;
    std::optional<std::string> error = failure(path, EXDEV);
    // The shared folder is used only if it already exists with the sticky bit. When it cannot take
    // the item, the user's own folder on that drive is tried, and that second error is the one
    // returned.
    if (isOwnFolder(base + "/.Trash", true)) {
        error = trashInto(base + "/.Trash/" + uid, relative, item.string(), trashed);
        if (!error) return error;
    }
    error = trashInto(base + "/.Trash-" + uid, relative, item.string(), trashed);
    return error;
}

bool restoreFromTrash(const Trashed& trashed, const std::string& originalPath) {
    // The item goes back first and its info file is removed only after that, so a failed restore
    // leaves the Trash entry whole.
    if (fileApi().renameNoReplace(trashed.location.c_str(), originalPath.c_str()) != 0) return false;
    ::unlink(trashed.info.c_str());
    return true;
}

}  // namespace cratel::files
