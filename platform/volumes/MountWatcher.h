#pragma once
// Reports volumes mounted and unmounted in the volume folders ("/media", "/run/media",
// "/mnt"). The kernel marks the mount table with a priority event on every change; a
// thread of its own waits for that and compares the mount points before and after.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/volumes/Volumes.h"

namespace cratel::volumes {

class MountWatcher {
public:
    using Handler = std::function<void(const std::string& mountPoint)>;

    // Handlers run on `queue`. The mount points present now are the starting set.
    MountWatcher(dispatch::Queue& queue, Handler onMounted, Handler onUnmounted,
                 std::string mountinfo = kMountInfo);
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Reads the table again and reports what changed since the last read.
    void check();

private:
    void run();

    dispatch::Queue& queue_;
    Handler onMounted_;
    Handler onUnmounted_;
    std::string mountinfo_;
    std::mutex mutex_;
    std::vector<std::string> known_;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace cratel::volumes
