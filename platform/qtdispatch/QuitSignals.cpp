/*
 * Carries signal numbers from the handler to the event loop through a pipe. onSignal writes one
 * byte, the notifier wakes drain, and drain passes each byte to the callback. The handler finds
 * the pipe through a global, so one instance at a time can receive signals.
 */
#include "platform/qtdispatch/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace cratel::qtdispatch {

namespace {

std::atomic<int> writeEnd{-1};
constexpr int kSignals[] = {SIGINT, SIGTERM};

void onSignal(int number) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const int fd = writeEnd.load();
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a pending signal; losing this one changes nothing.
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> handler) : onSignal_(std::move(handler)) {
    // On failure the descriptors stay -1 and the notifier null, which the destructor and
    // installed() rely on. Non-blocking ends keep the handler from hanging on a full pipe and let
    // drain stop at an empty one.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Set before the handlers go in, so the first signal already has somewhere to go.
    writeEnd.store(fds_[1]);
    struct sigaction action{};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

QuitSignals::~QuitSignals() {
    if (fds_[0] < 0) return;
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    // Undone in order: handlers, then the global, then the notifier, and last the descriptors it
    // watches.
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
    writeEnd.store(-1);
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void QuitSignals::endWith(int number) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    // A blocked signal would stay pending after raise. If raise does return, the exit status
    // follows the shell convention: 143 for SIGTERM, which is 15.
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

void QuitSignals::drain() {
    unsigned char byte = 0;
    while (::read(fds_[0], &byte, 1) == 1) {
        if (onSignal_) onSignal_(byte);
    }
}

}  // namespace cratel::qtdispatch
