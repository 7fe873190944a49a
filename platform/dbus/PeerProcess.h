#pragma once
// Another process held through a pidfd: once opened, its id can be reused by the system
// without a signal ever reaching the newcomer, and what was read about it (program, owner)
// is known to be about the same process.
#include <sys/types.h>

#include <optional>
#include <string>

namespace cratel::dbus {

class PeerProcess {
public:
    // The process `pid` with its program and owner, read after it was opened; nothing when it
    // is gone or cannot be inspected.
    static std::optional<PeerProcess> open(pid_t pid);
    ~PeerProcess();
    PeerProcess(PeerProcess&& other) noexcept;
    PeerProcess& operator=(PeerProcess&& other) noexcept;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t pid() const { return pid_; }
    uid_t owner() const { return owner_; }
    // The program file, symbolic links resolved; the path it had when a new file replaced it.
    const std::string& executable() const { return executable_; }

    bool running() const;
    // Waits until the process has ended or `timeoutMs` passed; true when it ended.
    bool waitUntilEnded(int timeoutMs) const;
    // Sends `signal` to this very process; false when it has ended or the signal was refused.
    bool signal(int signal) const;

private:
    PeerProcess(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

    int fd_ = -1;
    pid_t pid_ = 0;
    uid_t owner_ = 0;
    std::string executable_;
};

}  // namespace cratel::dbus
