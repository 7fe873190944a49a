#pragma once
// What keeps session-wide input from working here, so that a failure can name its cause.
namespace cratel::x11 {

enum class Missing {
    nothing,
    xServer,         // no X server answers
    xInput21,        // the X server has no XInput 2.1 (raw key and button events)
    xTest,           // the X server has no XTest (synthetic mouse events)
    key,             // this keyboard has no such key
};

}  // namespace cratel::x11
