#include "main/index/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

#include "main/core/Formats.h"

namespace cratel::FolderWalk {

namespace {

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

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

class Walker {
public:
    Walker(const std::set<std::string, std::less<>>& excluded, const Visitor& visit)
        : excluded_(excluded), visit_(visit) {}

    // `path_` names the folder that `fd` is open on ("" for "/"); takes the descriptor.
    void folder(int fd) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const size_t base = path_.size();
        std::vector<std::string> subfolders;
        while (const dirent* e = ::readdir(dir)) {
            if (isDotOrDotDot(e->d_name)) continue;
            entry(::dirfd(dir), e->d_name, e->d_type, subfolders);
        }
        ::closedir(dir);
        // Children open by full path after the parent is closed: one descriptor at any depth.
        for (const auto& name : subfolders) {
            path_.append("/").append(name);
            const int child = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child >= 0) folder(child);
            path_.resize(base);
        }
    }

    std::string& path() { return path_; }

private:
    void entry(int dirFd, const char* name, unsigned char type, std::vector<std::string>& subfolders) {
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_DIR) {
            if (enters(name)) subfolders.emplace_back(name);
            return;
        }
        if (type != DT_REG && type != DT_LNK) return;  // a FIFO or device is never audio
        const auto format = audioFormat(name);
        if (!format) return;
        int64_t size = 0, mtime = 0;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, 0) == 0) {
            if (!S_ISREG(st.st_mode)) return;
            size = st.st_size;
            mtime = st.st_mtim.tv_sec;
        }
        const size_t base = path_.size();
        path_.append("/").append(name);
        visit_(path_, *format, size, mtime);
        path_.resize(base);
    }

    bool enters(const char* name) {
        if (skipsFolderName(name)) return false;
        if (excluded_.empty()) return true;
        const size_t base = path_.size();
        path_.append("/").append(name);
        const bool isExcluded = excluded_.contains(path_);
        path_.resize(base);
        return !isExcluded;
    }

    const std::set<std::string, std::less<>>& excluded_;
    const Visitor& visit_;
    std::string path_;
};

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
    if (dot < 1) return std::nullopt;
    const size_t length = name.size() - dot - 1;
    if (length < 2 || length > 5) return std::nullopt;
    char ext[8];
    for (size_t i = 0; i < length; ++i) {
        const char c = name[dot + 1 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return Formats::formatForExt(std::string_view(ext, length));
}

std::optional<uint8_t> pathFormat(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() > 8) return std::nullopt;
    char lower[8];
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return Formats::formatForExt(std::string_view(lower, ext.size()));
}

bool skipsFolderName(std::string_view name) {
    if (name.starts_with('.')) return true;
    if (skippedDirNames().contains(name)) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    return skippedPackageExts().contains(lowerCased(name.substr(dot + 1)));
}

void walk(const std::string& root, const std::set<std::string, std::less<>>& excluded, const Visitor& visit) {
    struct stat st {};
    if (root.empty() || ::stat(root.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) {
        // A root that is a file stands for itself.
        const std::string_view name = std::string_view(root).substr(root.rfind('/') + 1);
        if (const auto format = audioFormat(name)) visit(root, *format, st.st_size, st.st_mtim.tv_sec);
        return;
    }
    if (!S_ISDIR(st.st_mode)) return;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    Walker walker(excluded, visit);
    walker.path() = root == "/" ? std::string() : root;
    walker.folder(fd);
}

}  // namespace cratel::FolderWalk
