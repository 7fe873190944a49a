#include "main/library/LibraryVolumes.h"

#include <libmount/libmount.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace cratel::LibraryVolumes {

namespace {

std::string userName() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

bool isStrictlyUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool isDriveFileSystem(libmnt_fs* fs) {
    if (mnt_fs_is_netfs(fs) || mnt_fs_is_pseudofs(fs) || mnt_fs_is_swaparea(fs)) return false;
    const char* type = mnt_fs_get_fstype(fs);
    if (type && (std::string_view(type) == "squashfs" || std::string_view(type) == "autofs")) return false;
    const char* source = mnt_fs_get_source(fs);
    return !(source && std::string_view(source).starts_with("/dev/loop"));
}

template <typename F>
void forEachMount(F&& visit) {
    std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(mnt_new_table_from_file("/proc/self/mountinfo"),
                                                                  mnt_unref_table);
    if (!table) return;
    std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> it(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);
    libmnt_fs* fs = nullptr;
    while (it && mnt_table_next_fs(table.get(), it.get(), &fs) == 0) visit(fs);
}

// udev writes unusual characters of a label as "\xHH".
std::string unescapeLabel(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> mountedDrives() {
    const std::string user = userName();
    const std::vector<std::string> folders = {"/media/" + user, "/run/media/" + user, "/mnt"};
    std::vector<std::string> roots;
    forEachMount([&](libmnt_fs* fs) {
        const char* target = mnt_fs_get_target(fs);
        if (!target || !isDriveFileSystem(fs)) return;
        const std::string root = target;
        for (const auto& folder : folders) {
            if (isStrictlyUnder(root, folder)) {
                if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
                break;
            }
        }
    });
    return roots;
}

std::string bootVolumeName() {
    std::string device;
    forEachMount([&](libmnt_fs* fs) {
        const char* target = mnt_fs_get_target(fs);
        const char* source = mnt_fs_get_source(fs);
        if (target && source && std::string_view(target) == "/") device = source;
    });
    std::error_code ec;
    if (!device.empty()) {
        const auto real = std::filesystem::canonical(device, ec);
        for (auto it = std::filesystem::directory_iterator("/dev/disk/by-label", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::error_code linkError;
            if (std::filesystem::canonical(it->path(), linkError) == real && !linkError) {
                return unescapeLabel(it->path().filename().string());
            }
        }
    }
    return "Macintosh HD";
}

std::string defaultFolder() {
    const std::string runMedia = "/run/media/" + userName();
    struct stat st {};
    if (::stat(runMedia.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return runMedia;
    return "/media/" + userName();
}

LibraryNames::VolumeNames current() { return {bootVolumeName(), mountedDrives(), defaultFolder()}; }

}  // namespace cratel::LibraryVolumes
