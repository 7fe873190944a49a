#pragma once
// XInput 2.1 raw events of the whole session, selected on the root window of one connection.
// Raw events arrive whichever window the input goes to and whoever grabs it, and take nothing
// from that window: the ground of every session-wide press and key watch.
#include <functional>
#include <vector>

#include "platform/observable/Signal.h"
#include "platform/x11/Missing.h"

typedef union _XEvent XEvent;

namespace cratel::x11 {

class XConnection;

class RawInputSelection {
public:
    // `eventTypes` are XInput event types (XI_RawButtonPress...); `onRaw` gets each one's type
    // and detail (the button or key code as pressed) on the GUI thread while started.
    RawInputSelection(XConnection& connection, std::vector<int> eventTypes,
                      std::function<void(int type, int detail)> onRaw);
    ~RawInputSelection();
    RawInputSelection(const RawInputSelection&) = delete;
    RawInputSelection& operator=(const RawInputSelection&) = delete;

    // False without an X server or without XInput 2.1 (under Xwayland the events come from X
    // windows only). Starting twice is harmless.
    bool start();
    void stop();
    bool running() const { return running_; }
    // What start() lacks here; nothing when it can start.
    Missing missing();

private:
    bool hasXInput21();
    void select(bool on);
    void onEvent(XEvent* event);

    XConnection& connection_;
    std::vector<int> eventTypes_;
    std::function<void(int, int)> onRaw_;
    Subscription events_;
    int opcode_ = -1;  // XInput's major opcode, -1 before it was asked for
    bool available_ = false;
    bool running_ = false;
};

}  // namespace cratel::x11
