#pragma once
// Holds the X server for every other client while it lives: what Qt's connection asks for
// meanwhile (a window's new shape and the pixels put into it) takes effect as one change, with
// no screen update, compositor frame or other client's look between. Hold it for a few
// requests only. Does nothing outside X11.

namespace cratel::x11 {

class ServerGrab {
public:
    ServerGrab();
    ~ServerGrab();
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    void* connection_ = nullptr;
};

}  // namespace cratel::x11
