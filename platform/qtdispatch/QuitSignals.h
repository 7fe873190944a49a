#pragma once
// SIGINT and SIGTERM turned into a call on the main thread. The handler only writes the
// signal's number into a pipe that the event loop watches: nothing else is safe inside a
// signal handler. A self-pipe rather than a blocked mask and signalfd, because a blocked mask
// would be inherited by every program we start (a file manager, a relaunched copy), which
// could then no longer be ended.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace cratel::qtdispatch {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; `onSignal` gets the number on the main thread, once per delivery.
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    // Puts the default handlers back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }
    // Ends the process as the signal's default action would (for a signal that arrives before
    // the event loop runs, when there is no loop to quit yet).
    [[noreturn]] static void endWith(int signal);

private:
    void drain();

    std::function<void(int)> onSignal_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace cratel::qtdispatch
