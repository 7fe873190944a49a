#include "platform/files/StoreFile.h"

#include <sys/stat.h>

#include "platform/files/AtomicFile.h"

namespace cratel {

std::optional<std::string> StoreFile::read() {
    std::string bytes;
    if (files::readWhole(path_, bytes)) return bytes;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) keepAside_ = true;
    return std::nullopt;
}

bool StoreFile::write(std::string_view bytes) {
    if (keepAside_) {
        files::moveAside(path_);
        keepAside_ = false;
    }
    return files::writeAtomically(path_, bytes);
}

}  // namespace cratel
