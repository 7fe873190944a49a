#pragma once
// A connection of our own to the X server, read from Qt's event loop: a socket notifier wakes
// it, and every wake-up drains Xlib's queue, since a round trip can leave events in the queue
// that the socket will never announce again. Events are read through Xlib; requests whose
// failure matters go through the xcb side of the same connection as checked requests.
// Creating the first connection installs an X error handler for the whole process, so an
// error (a window that vanished, a refused request) never ends the program.
#include <QObject>

#include "platform/observable/Signal.h"
#include "platform/x11/Missing.h"

class QSocketNotifier;
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
struct xcb_connection_t;

namespace cratel::x11 {

class XConnection final : public QObject {
    Q_OBJECT
public:
    // Connects to $DISPLAY; ok() is false when there is no X server to reach.
    XConnection();
    ~XConnection() override;
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    xcb_connection_t* xcb() const;
    unsigned long root() const;

    // Every event of this connection, in order. A generic (extension) event arrives with its
    // data already fetched.
    Subscription listen(std::function<void(XEvent*)> listener);
    // Reads what Xlib has already queued, on the next turn of the event loop: call it after a
    // round trip.
    void drainSoon();

    // A Wayland session: grabs, raw input and synthetic input reach only the X programs in it
    // (through Xwayland), so a global shortcut needs the desktop's help there.
    static bool isWaylandSession();
    // No X server; nothing when session-wide input can work here (under Xwayland too).
    Missing sessionMissing() const;

private:
    void drain();

    Display* display_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    Signal<XEvent*> events_;
    bool drainQueued_ = false;
};

}  // namespace cratel::x11
