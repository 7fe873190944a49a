/*
 * Gathers what is needed to turn a volume name into a folder. current() combines three independent
 * lookups: the label of the file system at "/", the mounted external drives, and the folder a
 * drive would appear in. The label comes from matching the root device against the links in
 * /dev/disk/by-label. No result is kept between calls.
 */
#include "main/library/LibraryVolumes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/volumes/Volumes.h"

namespace cratel::LibraryVolumes {

namespace {

std::string userName() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The call also returns 0 when the user has no entry; found is then null and USER is the
    // fallback.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// udev writes unusual characters of a label as "\xHH".
std::string unescapeLabel(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Both digits are checked first because std::stoi throws when it finds none. A cut-off or
        // malformed escape is copied as it stands. "USB\x20A" becomes "USB A": hex 20 is 32, a
        // space.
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

// The same drives the index searches: one rule for what counts as an external drive.
std::vector<std::string> mountedDrives() { return volumes::externalVolumes(); }

std::string bootVolumeName() {
    std::string device;
    for (const volumes::Mount& m : volumes::readMounts()) {
        // No break here: if "/" is listed more than once, the last mount listed wins.
        if (m.target == "/") device = m.source;
    }
    std::error_code ec;
    if (!device.empty()) {
        const auto real = std::filesystem::canonical(device, ec);
        for (auto it = std::filesystem::directory_iterator("/dev/disk/by-label", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::error_code linkError;
            // Labels are links to devices, so both sides are resolved before comparing. A failed
            // canonical() gives an empty path; without the linkError test, a broken link would
            // match a root device that could not be resolved either.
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
