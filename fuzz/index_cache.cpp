// The cache reader on arbitrary bytes: it must never crash, it must read the same tracks
// whatever the size of the pieces it reads in, and what it loads must come back the same
// through the writer (apart from paths the writer leaves out).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/index/IndexCache.h"

using namespace cratel;

namespace {
bool sameValues(const Track& a, const Track& b) {
    return a.size() == b.size() && a.mtime() == b.mtime() && a.tagged() == b.tagged() && a.quality() == b.quality() &&
           a.bpm() == b.bpm() && a.format() == b.format();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TrackTable first;
    const bool read = IndexCache::decode(text, first);
    // Small pieces put their edges everywhere: inside lines, between a carriage return and
    // its line feed, inside lines longer than a piece.
    TrackTable pieced;
    if (IndexCache::decode(text, pieced, 1 + size % 13) != read || pieced.size() != first.size()) std::abort();
    if (!read) {
        if (!first.empty()) std::abort();  // invalid text must load nothing
        return 0;
    }
    first.forEach([&](const TrackPtr& t) {
        const TrackPtr* same = pieced.find(t->path());
        if (!same || !sameValues(**same, *t) || (*same)->tagKey() != t->tagKey() || (*same)->musicKey() != t->musicKey())
            std::abort();
    });
    std::string written;
    IndexCache::encode(first, [&](std::string_view piece) { return written.append(piece), true; });
    TrackTable second;
    if (!IndexCache::decode(written, second)) std::abort();
    size_t storable = 0;
    first.forEach([&](const TrackPtr& t) {
        if (!IndexCache::isStorablePath(t->path())) return;
        ++storable;
        const TrackPtr* back = second.find(t->path());
        if (!back || !sameValues(**back, *t)) std::abort();
    });
    if (second.size() != storable) std::abort();
    return 0;
}
