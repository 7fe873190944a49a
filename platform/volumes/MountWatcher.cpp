/*
 * Keeps a set of mount points, reads the mount table again when the kernel signals a change, and
 * queues a handler call for each difference. The watching thread sleeps in poll on two
 * descriptors: the mount table, and an eventfd that the destructor writes to end it. check() is
 * open to callers on other threads too, so it compares and replaces known_ under mutex_.
 */
#include "platform/volumes/MountWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cratel::volumes {

MountWatcher::MountWatcher(dispatch::Queue& queue, Handler onMounted, Handler onUnmounted, std::string mountinfo)
    : queue_(queue), onMounted_(std::move(onMounted)), onUnmounted_(std::move(onUnmounted)),
      mountinfo_(std::move(mountinfo)), known_(volumeMountPoints(readMounts(mountinfo_))) {
    // If no eventfd can be had, no thread starts and changes are found only through check().
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ >= 0) thread_ = std::thread([this] { run(); });
}

MountWatcher::~MountWatcher() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    // The descriptor is closed only after the join, because the thread goes on polling it until it
    // sees the write.
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MountWatcher::check() {
    std::vector<std::string> now = volumeMountPoints(readMounts(mountinfo_));
    std::vector<std::string> added, removed;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : now) {
            if (std::find(known_.begin(), known_.end(), p) == known_.end()) added.push_back(p);
        }
        for (const auto& p : known_) {
            if (std::find(now.begin(), now.end(), p) == now.end()) removed.push_back(p);
        }
        known_ = std::move(now);
    }
    for (auto& p : removed) {
        // The task holds copies of the handler and the path, not this, so it does not depend on
        // the watcher still being there when it runs.
        queue_.async([handler = onUnmounted_, p] {
            if (handler) handler(p);
        });
    }
    for (auto& p : added) {
        queue_.async([handler = onMounted_, p] {
            if (handler) handler(p);
        });
    }
}

void MountWatcher::run() {
    // A regular file (tests) never raises POLLPRI, so the thread then only waits for the end.
    const int tableFd = ::open(mountinfo_.c_str(), O_RDONLY | O_CLOEXEC);
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {tableFd, POLLPRI, 0}};
        const int n = ::poll(fds, tableFd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[0].revents & POLLIN)) break;
        if (fds[1].revents & (POLLPRI | POLLERR)) check();
    }
    if (tableFd >= 0) ::close(tableFd);
}

}  // namespace cratel::volumes
