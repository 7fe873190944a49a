#include "platform/dispatch/Priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cratel::dispatch {

namespace {
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioWhoProcess = 1;  // with a thread id: that thread only

int niceFor(Priority p) {
    switch (p) {
        case Priority::UserInitiated: return 0;
        case Priority::Utility: return 10;
        case Priority::Background: return 19;
        default: return 0;
    }
}
}  // namespace

void applyToCurrentThread(Priority priority) {
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    // On Linux, nice is per thread when addressed by thread id.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceFor(priority));
    if (priority == Priority::Background) {
        (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, kIoprioClassIdle << kIoprioClassShift);
    }
}

}  // namespace cratel::dispatch
