#include "main/library/LibraryNames.h"

namespace cratel {

LibraryNames& LibraryNames::shared() {
    static LibraryNames names;
    return names;
}

std::shared_ptr<const LibraryNames::TextMap> LibraryNames::names() const { return std::make_shared<const TextMap>(); }
std::shared_ptr<const LibraryNames::TextMap> LibraryNames::comments() const { return std::make_shared<const TextMap>(); }
LibraryNames::Tempo LibraryNames::tempo(const std::string&) const { return {}; }

}  // namespace cratel
