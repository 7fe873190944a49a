#pragma once
// Button presses of the whole session from XInput 2 raw events on the root window, read on a
// connection of our own from Qt's event loop. Raw events arrive whichever window the press
// goes to and whoever grabs the pointer.
#include <QObject>

#include "platform/x11/ButtonPresses.h"

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace cratel::x11 {

class X11ButtonPresses final : public QObject, public ButtonPresses {
    Q_OBJECT
public:
    X11ButtonPresses();
    ~X11ButtonPresses() override;

    bool start() override;
    void stop() override;

private:
    bool open();
    void select(bool on);
    void drain();

    Display* display_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int opcode_ = 0;
    bool running_ = false;
};

}  // namespace cratel::x11
