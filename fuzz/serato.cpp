// libFuzzer target: the Serato "database V2" reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/library/SeratoReader.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

// Traps when an entry breaks the parser's promises: a name or comment is either absent or
// non-empty, within 300 or 500 graphemes, and a path is valid UTF-8 whatever bytes the database
// held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto entries = cratel::SeratoReader::parse(std::string_view(reinterpret_cast<const char*>(data), size), "/Volumes/Gig/");
    for (const auto& e : entries) {
        if (e.name && (e.name->empty() || cratel::text::graphemeCount(*e.name) > 300)) __builtin_trap();
        if (e.comment && (e.comment->empty() || cratel::text::graphemeCount(*e.comment) > 500)) __builtin_trap();
        if (!cratel::text::isValidUtf8(e.path)) __builtin_trap();
    }
    return 0;
}
