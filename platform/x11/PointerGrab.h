#pragma once
// Whether another program holds the pointer: an active grab takes every press wherever it is,
// so a press made at one of our windows would not reach it. X11 only: elsewhere (or without a
// connection) the answer is no.
#include <cstdint>

namespace cratel::x11 {

// A grab of the pointer for `window` (mapped, on Qt's connection), let go at once. Asked of the
// X server itself: Qt's own grab call reports success whatever the answer.
bool pointerFreeFor(uint64_t window);

}  // namespace cratel::x11
