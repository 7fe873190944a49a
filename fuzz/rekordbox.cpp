// libFuzzer target: the rekordbox collection export reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/library/RekordboxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto entries = cratel::RekordboxReader::readBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& e : entries) {
        if (e.path.empty() || e.path[0] != '/') __builtin_trap();
    }
    return 0;
}
