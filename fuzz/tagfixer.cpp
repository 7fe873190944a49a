// libFuzzer target: the repair's own ID3 walk and the Hebrew heuristics on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/library/HebrewFlip.h"
#include "main/library/TagFixer.h"

using namespace cratel;

// A change must replace bytes with different ones of equal length, and its original must stand in
// the file at that offset. The range tests come first because substr throws on a start beyond the
// end.
static void check(const std::vector<TagFixer::Change>& changes, std::string_view file) {
    for (const auto& c : changes) {
        if (c.bytes.size() != c.original.size() || c.bytes == c.original || c.offset < 0 ||
            static_cast<size_t>(c.offset) + c.original.size() > file.size() ||
            file.substr(static_cast<size_t>(c.offset), c.original.size()) != c.original) {
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    check(TagFixer::id3v2(file, static_cast<int64_t>(size)), file);
    // The ID3v1 tag is the last 128 bytes; passing their position keeps offsets relative to the
    // whole file, 72 for a 200-byte input. Shorter inputs would wrap the subtraction.
    if (size >= 128) check(TagFixer::id3v1(file.substr(size - 128), static_cast<int64_t>(size) - 128), file);
    if (size <= 4096) {
        (void)HebrewFlip::isReversed(file);
        (void)HebrewFlip::hasFinalInsideWord(file);
        const std::string flipped = HebrewFlip::flip(file);
        (void)TagFixer::isWorthFixing(flipped);
    }
    return 0;
}
