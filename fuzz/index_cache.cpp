// The cache reader on arbitrary bytes: it must never crash, and what it loads must come
// back the same through the writer (apart from paths the writer leaves out).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/index/IndexCache.h"

using namespace cratel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TrackTable first;
    if (!IndexCache::decode(text, first)) {
        if (!first.empty()) std::abort();  // invalid text must load nothing
        return 0;
    }
    std::string written;
    IndexCache::encode(first, [&](std::string_view piece) { return written.append(piece), true; });
    TrackTable second;
    if (!IndexCache::decode(written, second)) std::abort();
    size_t storable = 0;
    first.forEach([&](const TrackPtr& t) {
        if (!IndexCache::isStorablePath(t->path())) return;
        ++storable;
        const TrackPtr* back = second.find(t->path());
        if (!back) std::abort();
        const Track& b = **back;
        if (b.size() != t->size() || b.mtime() != t->mtime() || b.tagged() != t->tagged() ||
            b.quality() != t->quality() || b.bpm() != t->bpm() || b.format() != t->format())
            std::abort();
    });
    if (second.size() != storable) std::abort();
    return 0;
}
