// libFuzzer target: the Mixxx library database reader on arbitrary bytes, read as a database
// image in memory. Seed it with tests/fixtures/dj-libraries/mixxx-2.3.3-mixxxdb.sqlite.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/library/MixxxReader.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto library = cratel::MixxxReader::readBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (library.read != library.problem.empty()) __builtin_trap();
    for (const auto& e : library.entries) {
        if (e.path.empty() || e.path[0] != '/') __builtin_trap();
        if (e.name && (e.name->empty() || !cratel::text::isValidUtf8(*e.name) || cratel::text::graphemeCount(*e.name) > 300))
            __builtin_trap();
        if (e.comment && (e.comment->empty() || cratel::text::graphemeCount(*e.comment) > 500)) __builtin_trap();
        if (e.bpm != 0 && (e.bpm < 200 || e.bpm >= 9990)) __builtin_trap();
    }
    return 0;
}
