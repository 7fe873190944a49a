#pragma once
// Left-button presses of the whole session from XInput 2 raw events on the root window, read
// on a connection of our own from Qt's event loop. Raw events reach us whatever window the
// press goes to and whoever grabs the pointer, and take nothing from that window.
#include <QObject>
#include <memory>

#include "platform/x11/OwnDisplay.h"
#include "platform/x11/RawButtonEvents.h"

class QSocketNotifier;

namespace cratel::x11 {

class X11RawButtonEvents final : public QObject, public RawButtonEvents {
    Q_OBJECT
public:
    X11RawButtonEvents();
    ~X11RawButtonEvents() override;

    bool start() override;
    void stop() override;

private:
    void drain();
    void report();
    unsigned long clientUnder(unsigned long topLevel, int depth) const;

    std::unique_ptr<OwnDisplay> display_;
    QSocketNotifier* notifier_ = nullptr;
    int opcode_ = 0;
    unsigned long wmState_ = 0;
};

}  // namespace cratel::x11
