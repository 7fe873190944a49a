/*
 * Reads and saves one store file, with keepAside_ carrying the news of an unusable file from
 * read() or rejectContents() to the next write() or keptAside(), which moves it away first.
 */
#include "platform/files/StoreFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/ReadWhole.h"

namespace cratel {

std::optional<std::string> StoreFile::read() {
    std::string bytes;
    switch (files::readWhole(path_, bytes)) {
        case files::ReadStatus::read:
            return bytes;
        case files::ReadStatus::unreadable:
            keepAside_ = true;
            break;
        case files::ReadStatus::missing:
            break;
    }
    return std::nullopt;
}

bool StoreFile::write(std::string_view bytes) {
    if (keepAside_) {
        std::string movedTo;
        // The flag stays set when the move fails, so the next save tries again before writing
        // anything.
        if (!files::moveAside(path_, &movedTo)) return false;
        keepAside_ = false;
        if (!movedTo.empty()) keptAt_ = std::move(movedTo);
    }
    return files::writeAtomically(path_, bytes);
}

std::optional<std::string> StoreFile::keptAside() {
    if (keepAside_) {
        std::string movedTo;
        // Not moved, so the file is still at its own path.
        if (!files::moveAside(path_, &movedTo)) return path_;
        keepAside_ = false;
        if (!movedTo.empty()) keptAt_ = std::move(movedTo);
    }
    return keptAt_;
}

}  // namespace cratel
