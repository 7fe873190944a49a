#include "platform/dbus/PeerProcess.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace cratel::dbus {

namespace {
// glibc 2.36 declares these without C linkage for C++; the system calls themselves are plain.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int fd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }
}  // namespace

std::optional<PeerProcess> PeerProcess::open(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const int fd = pidfdOpen(pid);
    if (fd < 0) return std::nullopt;
    PeerProcess p(fd, pid);
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat st {};
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(proc + "/exe", ec);
    if (ec || ::stat(proc.c_str(), &st) != 0) return std::nullopt;
    p.executable_ = exe.string();
    // The kernel marks a program file that was replaced or removed since it started.
    constexpr std::string_view deleted = " (deleted)";
    if (p.executable_.ends_with(deleted)) p.executable_.resize(p.executable_.size() - deleted.size());
    p.owner_ = st.st_uid;
    // Still running now, so /proc/<pid> above was this process and not a later one.
    if (!p.running()) return std::nullopt;
    return p;
}

PeerProcess::~PeerProcess() {
    if (fd_ >= 0) ::close(fd_);
}

PeerProcess::PeerProcess(PeerProcess&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pid_(other.pid_),
      owner_(other.owner_),
      executable_(std::move(other.executable_)) {}

PeerProcess& PeerProcess::operator=(PeerProcess&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        pid_ = other.pid_;
        owner_ = other.owner_;
        executable_ = std::move(other.executable_);
    }
    return *this;
}

bool PeerProcess::running() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;  // a pidfd turns readable when its process ends
}

bool PeerProcess::waitUntilEnded(int timeoutMs) const {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) != 0;
}

bool PeerProcess::signal(int sig) const { return fd_ >= 0 && pidfdSendSignal(fd_, sig) == 0; }

}  // namespace cratel::dbus
