#pragma once
// Counts outstanding work; waits for it or runs a task on a queue when it is all done.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/Queue.h"

namespace cratel::dispatch {

class Group {
public:
    Group();
    void enter();
    void leave();
    // Blocks until every enter() has been matched by a leave().
    void wait();
    // Runs `task` on `queue` once the group is empty (at once if it is empty now).
    void notify(Queue& queue, Task task);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable empty;
        long count = 0;
        std::vector<std::pair<Queue*, Task>> waiting;
    };
    std::shared_ptr<State> state_;
};

}  // namespace cratel::dispatch
