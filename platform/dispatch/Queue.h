#pragma once
// A FIFO execution context: a serial queue with its own thread, the main queue of
// the user interface, or a manual queue pumped by a test.
#include <functional>
#include <string>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/WorkItem.h"

namespace cratel::dispatch {

using Task = std::function<void()>;

class Queue {
public:
    virtual ~Queue() = default;
    // Runs `task` after everything already queued.
    virtual void async(Task task) = 0;
    // Runs `task` once `delay` has passed on the queue's clock, unless cancelled first.
    virtual WorkItem asyncAfter(Duration delay, Task task) = 0;
    // True when called from work running on this queue.
    virtual bool isCurrent() const = 0;
    virtual const std::string& label() const = 0;
    virtual Clock& clock() const = 0;
};

// The queue that results are handed back on. The application installs one that posts
// into its event loop; tests install a ManualQueue. Until set, a serial queue named "main".
Queue& mainQueue();
void setMainQueue(Queue* queue);  // nullptr restores the default

}  // namespace cratel::dispatch
